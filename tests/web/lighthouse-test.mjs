// Lighthouse's judgement of the page, in Debian's headless Chromium driven
// by puppeteer-core, on a phone and on a desktop: 100 for accessibility,
// best practices and SEO; of performance, what measures no time: the
// layout shift within what Lighthouse calls good and the bytes a visit
// loads given its full mark. The performance score is printed only: it
// is made of times, which follow what else the machine does (95 to 100
// on an idle machine, 90 beside the builds), and times go in a benchmark
// (scripts/web-bench).
//
//   node lighthouse-test.mjs --list | node lighthouse-test.mjs CASE
//
// Reads SITE, the folder of the page, as scripts/web build prints it.
import { builtSite, caseToRun, fail } from "./cases.mjs";

const caseName = process.argv[2];
let site;
const aims = { accessibility: 100, "best-practices": 100, seo: 100 };
// Audits of performance that count no time, and what each must reach.
const untimed = {
  "cumulative-layout-shift": (audit) => audit.numericValue <= 0.1,
  "total-byte-weight": (audit) => audit.score === 1,
};

// The scores for one form factor, and every audit that counts and fell short.
async function judge(formFactor) {
  const { launchBrowser } = await import("../../scripts/lib/browser.mjs");
  const { lighthouseReport } = await import("../../scripts/lib/lighthouse.mjs");
  const browser = await launchBrowser("chromium");
  try {
    const lhr = await lighthouseReport(browser, site, formFactor);
    let short = false;
    for (const [name, aim] of Object.entries(aims)) {
      const category = lhr.categories[name];
      const score = Math.round(category.score * 100);
      console.log(`${formFactor} ${name} ${score}`);
      if (score < aim) {
        short = true;
        for (const ref of category.auditRefs) {
          const audit = lhr.audits[ref.id];
          if (ref.weight > 0 && audit.score !== null && audit.score < 1)
            console.log(`  ${ref.id}: ${audit.title} ${audit.displayValue || ""}`);
        }
      }
    }
    console.log(`${formFactor} performance ${Math.round(lhr.categories.performance.score * 100)} (not judged: times)`);
    for (const [id, good] of Object.entries(untimed)) {
      const audit = lhr.audits[id];
      console.log(`${formFactor} ${id} ${audit.displayValue || audit.numericValue}`);
      if (!good(audit)) {
        short = true;
        console.log(`  ${id}: ${audit.title} falls short`);
      }
    }
    if (short)
      fail(`on a ${formFactor}, a score under its aim`);
  } finally {
    await browser.close();
  }
}

const cases = {
  async phone() {
    await judge("mobile");
  },
  async desktop() {
    await judge("desktop");
  },
};

const run = caseToRun(cases, caseName);
site = builtSite(caseName);
try {
  await run();
  console.log(`PASS: ${caseName}`);
} catch (error) {
  console.log(`FAIL: ${caseName}: ${error.message}`);
  process.exit(1);
}
process.exit(0);
