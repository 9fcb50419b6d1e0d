// Lighthouse's judgement of the page, in Debian's headless Chromium driven
// by puppeteer-core, on a phone and on a desktop: 100 for accessibility,
// best practices and SEO, and at least 95 for performance.
//
//   node lighthouse-test.mjs --list | node lighthouse-test.mjs CASE
//
// Reads SITE, the folder of the page, as scripts/web build prints it.
import { builtSite, caseToRun, fail } from "./cases.mjs";

const caseName = process.argv[2];
let site;
const aims = { accessibility: 100, "best-practices": 100, seo: 100, performance: 95 };

// The scores for one form factor, and every audit that counts and fell short.
async function judge(formFactor) {
  const { default: lighthouse } = await import("lighthouse");
  const { default: desktop } = await import("lighthouse/core/config/desktop-config.js");
  const { launchBrowser } = await import("../../scripts/lib/browser.mjs");
  const { serve } = await import("../../scripts/lib/serve.mjs");
  const server = await serve(site);
  const browser = await launchBrowser("chromium");
  try {
    const page = await browser.newPage();
    const url = `http://127.0.0.1:${server.address().port}/`;
    const { lhr } = await lighthouse(url, { logLevel: "error", output: "json" },
                                     formFactor === "desktop" ? desktop : undefined, page);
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
    if (short)
      fail(`on a ${formFactor}, a score under its aim`);
  } finally {
    await browser.close();
    server.close();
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
