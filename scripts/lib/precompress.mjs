// Puts beside each page, script and program file of a folder (.html, .js,
// .wasm) its brotli and gzip forms, FILE.br and FILE.gz, for a server to
// send a browser that asks for them (scripts/lib/serve.mjs does, as
// static hosts do with such files). Both are the same bytes from the same
// file, at any time: no name or time goes into them.
//
//   node precompress.mjs FOLDER
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { extname, join } from "node:path";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

export const compressible = [".html", ".js", ".wasm"];

const folder = process.argv[2];
if (!folder) {
  console.error("usage: node precompress.mjs FOLDER");
  process.exit(2);
}
for (const name of readdirSync(folder).sort()) {
  if (!compressible.includes(extname(name)))
    continue;
  const content = readFileSync(join(folder, name));
  writeFileSync(join(folder, name + ".br"), brotliCompressSync(content, {
    params: { [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
              [constants.BROTLI_PARAM_SIZE_HINT]: content.length },
  }));
  writeFileSync(join(folder, name + ".gz"), gzipSync(content, { level: 9 }));
}
