// Opens the browser benchmark's page (web/bench.html, built by
// scripts/web-bench into SITE) in headless Chromium and prints what it
// measured: "render_frame N us floor N us ratio N".
//
//   node web-bench.mjs SITE
import { launchChromium } from "../scripts/lib/chromium.mjs";
import { serve } from "../scripts/lib/serve.mjs";

const server = await serve(process.argv[2]);
const browser = await launchChromium();
let status = 1;
try {
  const page = await browser.newPage();
  page.on("pageerror", (error) => console.error("page error: " + error.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/bench.html`);
  await page.waitForFunction(() => document.body.dataset.exitStatus !== undefined, { timeout: 60000 });
  const result = (await page.$eval("#result", (pre) => pre.textContent)).trim();
  console.log(result);
  status = /^render_frame \d+ us floor \d+ us ratio [\d.]+$/.test(result) ? 0 : 1;
} finally {
  await browser.close();
  server.close();
}
process.exit(status);
