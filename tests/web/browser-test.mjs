// The web page of colour-bands in a real, headless Chromium, driven over
// its DevTools protocol: key presses as a user makes them, and the canvas
// read back pixel for pixel and checked against the field, to the bit, by
// the native frame_match.
//
//   node browser-test.mjs CASE
//
// Reads SITE (the folder scripts/web builds), FRAME_MATCH (the native
// helper) and, optionally, CHROMIUM (the browser; chromium on PATH
// otherwise, scripts/lib/chromium.mjs). Exit 0 is a pass, 1 a failure.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { launchChromium } from "../../scripts/lib/chromium.mjs";
import { serve } from "../../scripts/lib/serve.mjs";

const caseName = process.argv[2];
const site = process.env.SITE;
const frameMatch = process.env.FRAME_MATCH;
const work = mkdtempSync(join(tmpdir(), "colour-bands-web-"));

function fail(message) {
  throw new Error(message);
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The canvas as the page shows it: 640 x 480 RGB, row by row.
async function readCanvas(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = new Uint8Array((rgba.length / 4) * 3);
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
      rgb[j] = rgba[i];
      rgb[j + 1] = rgba[i + 1];
      rgb[j + 2] = rgba[i + 2];
    }
    let text = "";
    for (let i = 0; i < rgb.length; i += 0x8000)
      text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return Buffer.from(base64, "base64");
}

let readings = 0;
// Whether a read-back is the field at some step the page can have reached.
function expectExactFrame(rgb, startedAt) {
  const file = join(work, `canvas${++readings}.ppm`);
  writeFileSync(file, Buffer.concat([Buffer.from("P6 640 480 255\n"), rgb]));
  const maxStep = Math.ceil((Date.now() - startedAt) / 1000 + 2) * 1000;
  try {
    console.log(execFileSync(frameMatch, ["find", file, String(maxStep)], { encoding: "utf8" }).trim());
  } catch {
    fail("the canvas is not a frame of the field");
  }
}

async function expectMoving(page) {
  const a = await readCanvas(page);
  await sleep(300);
  const b = await readCanvas(page);
  if (a.equals(b))
    fail("the picture does not move");
}

async function expectPausedOnAFrame(page, startedAt) {
  await sleep(400);
  const a = await readCanvas(page);
  await sleep(600);
  const b = await readCanvas(page);
  if (!a.equals(b))
    fail("the picture moves while paused");
  expectExactFrame(a, startedAt);
  return a;
}

const server = await serve(site);
const browser = await launchChromium();
let status = 0;
try {
  const page = await browser.newPage();
  const messages = [];
  page.on("console", (message) => messages.push(message.text()));
  page.on("pageerror", (error) => messages.push("page error: " + error.message));
  const startedAt = Date.now();
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitForFunction(() => document.getElementById("status").textContent === "Running.",
                             { timeout: 20000 }).catch(() => fail("the page never says it runs"));
  await sleep(500);

  switch (caseName) {
  case "starts_and_draws":
    await expectMoving(page);
    expectExactFrame(await readCanvas(page), startedAt);
    break;
  case "space_pauses_and_resumes": {
    await page.keyboard.press("Space");
    const paused = await expectPausedOnAFrame(page, startedAt);
    await page.keyboard.press("Space");
    await sleep(400);
    if (paused.equals(await readCanvas(page)))
      fail("a second Space did not resume the motion");
    await expectMoving(page);
    break;
  }
  case "shift_space_toggles":
    await page.keyboard.down("Shift");
    await page.keyboard.press("Space");
    await page.keyboard.up("Shift");
    await expectPausedOnAFrame(page, startedAt);
    break;
  case "holding_space_toggles_once":
    // A held key: one key-down, then the browser's repeats; as many
    // repeats as it takes to leave it running were each a press.
    await page.keyboard.down("Space");
    for (let i = 0; i < 19; ++i) {
      await sleep(30);
      await page.keyboard.down("Space");
    }
    await page.keyboard.up("Space");
    await expectPausedOnAFrame(page, startedAt);
    break;
  case "other_keys_do_nothing":
    for (const key of ["KeyA", "Enter", "ArrowLeft", "Tab", "Digit7", "F2"])
      await page.keyboard.press(key);
    await sleep(200);
    await expectMoving(page);
    if ((await page.$eval("body", (body) => body.dataset.exitStatus)) !== undefined)
      fail("the demo ended");
    break;
  case "escape_ends": {
    await page.keyboard.press("Escape");
    await page.waitForFunction(() => document.body.dataset.exitStatus !== undefined, { timeout: 5000 })
      .catch(() => fail("the demo did not end on Escape"));
    const exitStatus = await page.$eval("body", (body) => body.dataset.exitStatus);
    const line = await page.$eval("#status", (p) => p.textContent);
    console.log(line);
    if (exitStatus !== "0" || !/with status 0\.$/.test(line))
      fail(`ended with status ${exitStatus}: "${line}"`);
    const last = await readCanvas(page);
    await sleep(500);
    if (!last.equals(await readCanvas(page)))
      fail("frames are still drawn after the end");
    break;
  }
  default:
    console.log(`unknown case ${caseName}`);
    status = 2;
  }
  if (status === 0)
    console.log(`PASS: ${caseName}`);
  if (messages.some((text) => text.startsWith("page error")))
    fail("the page reported errors: " + messages.join("\n"));
} catch (error) {
  console.log(`FAIL: ${error.message}`);
  status = 1;
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}
process.exit(status);
