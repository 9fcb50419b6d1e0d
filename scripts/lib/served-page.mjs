// Makes the page's HTML what the site serves: its comments (HTML's and its
// style's), each line's indentation and its style's spare white space left
// out, which a browser shows the same way, and its Content-Security-Policy filled in with the hash of
// its one <style> element, so that the policy lets that style, and no
// other, apply: "@STYLE_HASH@" in PAGE becomes 'sha256-...' of the
// element's text as served.
//
//   node served-page.mjs PAGE
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";

const [page] = process.argv.slice(2);
// The style's white space, too, where CSS reads none: around braces,
// colons, semicolons, commas and child combinators.
const compactStyle = (style) =>
  style.replace(/\s+/g, " ").replace(/\s*([{};,:>])\s*/g, "$1").replace(/;}/g, "}").trim();
const html = readFileSync(page, "utf8")
  .replace(/<!--[\s\S]*?-->\n?/g, "")
  .replace(/\/\*[\s\S]*?\*\/\n?/g, "")
  .replace(/^[ \t]+/gm, "")
  .replace(/<style>([\s\S]*?)<\/style>/, (_, style) => `<style>${compactStyle(style)}</style>`);
const styles = [...html.matchAll(/<style>([\s\S]*?)<\/style>/g)];
if (styles.length !== 1 || !html.includes("@STYLE_HASH@")) {
  console.error(`${page}: not one <style> element and one @STYLE_HASH@ to fill in`);
  process.exit(1);
}
const hash = createHash("sha256").update(styles[0][1], "utf8").digest("base64");
writeFileSync(page, html.replace("@STYLE_HASH@", `sha256-${hash}`));
