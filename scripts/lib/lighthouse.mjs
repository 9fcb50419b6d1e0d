// Lighthouse's report of the page in FOLDER, served on loopback, for
// FORM_FACTOR ("mobile" or "desktop"), in a new page of BROWSER (a
// Chromium driven by puppeteer-core). Lighthouse is npm's, pinned in
// package-lock.json as a development dependency.
import { serve } from "./serve.mjs";

export async function lighthouseReport(browser, folder, formFactor) {
  const { default: lighthouse } = await import("lighthouse");
  const { default: desktop } = await import("lighthouse/core/config/desktop-config.js");
  const server = await serve(folder);
  try {
    const page = await browser.newPage();
    const { lhr } = await lighthouse(`http://127.0.0.1:${server.address().port}/`, { logLevel: "error" },
                                     formFactor === "desktop" ? desktop : undefined, page);
    await page.close();
    return lhr;
  } finally {
    server.close();
  }
}
