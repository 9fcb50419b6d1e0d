// Fills in the page's Content-Security-Policy with the hash of the page's
// one <style> element, so that the policy lets that style, and no other,
// apply: "@STYLE_HASH@" in PAGE becomes 'sha256-...' of the element's text.
//
//   node style-hash.mjs PAGE
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";

const [page] = process.argv.slice(2);
const html = readFileSync(page, "utf8");
const styles = [...html.matchAll(/<style>([\s\S]*?)<\/style>/g)];
if (styles.length !== 1 || !html.includes("@STYLE_HASH@")) {
  console.error(`${page}: not one <style> element and one @STYLE_HASH@ to fill in`);
  process.exit(1);
}
const hash = createHash("sha256").update(styles[0][1], "utf8").digest("base64");
writeFileSync(page, html.replace("@STYLE_HASH@", `sha256-${hash}`));
