// Starts a headless browser from Debian's packages for puppeteer-core to
// drive: Chromium over its DevTools protocol, or Firefox ESR over WebDriver
// BiDi. The browser comes from CHROMIUM or FIREFOX, or from PATH (chromium,
// firefox-esr, firefox). Never a browser download. WebKit, driven over plain
// WebDriver, comes from webkit.mjs.
import { execFileSync } from "node:child_process";
import { cpSync, existsSync } from "node:fs";
import { join } from "node:path";

// The engines of today's browsers: Chromium's, Firefox's and WebKit.
export const browserNames = ["chromium", "firefox", "webkit"];

function onPath(...names) {
  for (const name of names) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error(`none of ${names.join(", ")} is on PATH`);
}

// The browser NAME; with reducedMotion, one whose visitor asks for reduced
// motion, as a system's setting does; with scripts false, one whose
// visitor has turned JavaScript off (Chromium and Firefox). Firefox uses
// the profile folder profile where given (a copy of one it has started
// with once starts in about half the time), a new one of its own if not.
// The driver is npm's, loaded only to start one, so that the names need
// nothing installed.
export async function launchBrowser(name = "chromium", { reducedMotion = false, scripts = true } = {},
                                    profile = undefined) {
  if (name === "webkit") {
    const { launchWebKit } = await import("./webkit.mjs");
    return launchWebKit({ reducedMotion });
  }
  const { default: puppeteer } = await import("puppeteer-core");
  if (name === "firefox") {
    return puppeteer.launch({
      browser: "firefox",
      executablePath: process.env.FIREFOX || onPath("firefox-esr", "firefox"),
      headless: true,
      userDataDir: profile,
      // No updates, studies, reports or suggestions fetched from the network.
      extraPrefsFirefox: {
        "app.update.enabled": false,
        "app.normandy.enabled": false,
        "browser.search.update": false,
        "datareporting.policy.dataSubmissionEnabled": false,
        "network.captive-portal-service.enabled": false,
        "network.connectivity-service.enabled": false,
        ...(reducedMotion ? { "ui.prefersReducedMotion": 1 } : {}),
        ...(scripts ? {} : { "javascript.enabled": false }),
      },
    });
  }
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || onPath("chromium"),
    headless: true,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required",
           ...(reducedMotion ? ["--force-prefers-reduced-motion"] : []),
           ...(scripts ? [] : ["--blink-settings=scriptEnabled=false"]),
           // Chromium will not start as root without it; the project's users are not root.
           ...(process.getuid?.() === 0 ? ["--no-sandbox"] : [])],
  });
}

// For the browser NAME, a copy in FOLDER of the Firefox profile that
// FIREFOX_PROFILE names, where Firefox has started with it once (it then
// starts in about half the time of a new one); undefined for another
// browser, or where FIREFOX_PROFILE names no such profile.
export function startedProfileCopy(name, folder) {
  const template = process.env.FIREFOX_PROFILE;
  if (name !== "firefox" || !template || !existsSync(join(template, "times.json")))
    return undefined;
  cpSync(template, folder, { recursive: true });
  return folder;
}

// The browser NAME (chromium or firefox) that another process started and
// left running, reached at ENDPOINT (its wsEndpoint()).
export async function connectBrowser(name, endpoint) {
  const { default: puppeteer } = await import("puppeteer-core");
  return puppeteer.connect({ browserWSEndpoint: endpoint, protocol: name === "firefox" ? "webDriverBiDi" : "cdp" });
}
