// Takes a picture of the web page as a visitor sees it: the page in
// SITE opened in headless Chromium at 800 x 820, a moment after it starts.
//
//   node page-picture.mjs SITE OUT.png
import { launchBrowser } from "./browser.mjs";
import { serve } from "./serve.mjs";

const [site, out] = process.argv.slice(2);
const server = await serve(site);
const browser = await launchBrowser("chromium");
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 820 });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  // The visitor reads the warning and presses Start.
  await page.waitForFunction(() => document.body.dataset.state === "waiting");
  await page.click("#start");
  await page.waitForFunction(() => document.getElementById("status").textContent === "Running.");
  await new Promise((done) => setTimeout(done, 1500));
  await page.screenshot({ path: out });
} finally {
  await browser.close();
  server.close();
}
