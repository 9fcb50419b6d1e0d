// Starts Debian's Chromium, headless, for puppeteer-core to drive: the
// browser from CHROMIUM, or chromium on PATH. Never a browser download.
import { execFileSync } from "node:child_process";
import puppeteer from "puppeteer-core";

function chromiumPath() {
  if (process.env.CHROMIUM)
    return process.env.CHROMIUM;
  return execFileSync("sh", ["-c", "command -v chromium"], { encoding: "utf8" }).trim();
}

export function launchChromium() {
  return puppeteer.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required",
           // Chromium will not start as root without it; the project's users are not root.
           ...(process.getuid?.() === 0 ? ["--no-sandbox"] : [])],
  });
}
