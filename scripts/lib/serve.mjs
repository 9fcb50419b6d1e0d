// Serves a folder of static files on the loopback address, as a static
// web host would, with the send library, and prints the address to open
// on a line of its own.
//
//   node serve.mjs FOLDER [PORT]      (PORT 0, the default, takes any free one)
//
// Only GET and HEAD are answered (405 otherwise); a path that cannot be
// decoded gets 400; nothing outside the folder is served, through a
// symbolic link neither. A request's target is a path in the folder,
// leading slashes and all ("//page.js" is page.js). Every answer says
// its type, one for each kind of file whatever its encoding, and that
// the browser is not to guess another (nosniff). A page, script or program file goes compressed to
// a browser that asks for brotli or gzip, where its FILE.br or FILE.gz is
// beside it (scripts/lib/precompress.mjs). Every answer may be kept by
// the browser, to be asked again each time (its ETag says whether it
// changed). A port that is taken or not a port ends it with one line and
// status 1. Imported, serve(folder, port) listens and resolves to the
// server.
import { createServer } from "node:http";
import { realpathSync } from "node:fs";
import { realpath } from "node:fs/promises";
import { extname, join, sep } from "node:path";
import { pathToFileURL } from "node:url";
import send from "send";

// The file a request names, with the folder's index for a folder, or
// null when it is outside root once every link is followed, or missing.
async function fileInside(root, pathname) {
  try {
    const file = await realpath(join(root, pathname));
    return file === root || file.startsWith(root + sep) ? file : null;
  } catch {
    return null;
  }
}

// The files that may have compressed forms beside them, by their types,
// and those forms, best first.
const types = { ".html": "text/html; charset=UTF-8", ".js": "text/javascript; charset=UTF-8",
                ".wasm": "application/wasm" };
const encodings = [["br", ".br"], ["gzip", ".gz"]];

// Whether the request's Accept-Encoding takes CODING (not at q=0).
function accepts(request, coding) {
  return (request.headers["accept-encoding"] || "").split(",").some((part) => {
    const [name, ...parameters] = part.trim().toLowerCase().split(";");
    return name.trim() === coding && !parameters.some((p) => /^\s*q=0(\.0*)?\s*$/.test(p));
  });
}

function refuse(response, status, headers = {}) {
  const body = `${status}\n`;
  response.writeHead(status, { "Content-Type": "text/plain; charset=utf-8", "X-Content-Type-Options": "nosniff",
                               "Content-Length": Buffer.byteLength(body), ...headers });
  response.end(body);
}

// The path of a request's target, as it was sent: the part before any
// query. An origin-form target is a path as it stands, so that one that
// starts with "//" is not taken for a host's name, as a URL would be; an
// absolute one (a proxy's) gives its URL's path.
function targetPath(target) {
  if (target.startsWith("/"))
    return target.replace(/[?#].*$/s, "");
  return new URL(target).pathname;
}

export function serve(folder, port = 0) {
  const root = realpathSync(folder);
  const server = createServer(async (request, response) => {
    if (request.method !== "GET" && request.method !== "HEAD") {
      refuse(response, 405, { Allow: "GET, HEAD" });
      return;
    }
    let path, pathname;
    try {
      path = targetPath(request.url);
      pathname = decodeURIComponent(path);
    } catch {
      refuse(response, 400);
      return;
    }
    if (pathname.includes("\0")) {
      refuse(response, 400);
      return;
    }
    if (await fileInside(root, pathname) === null) {
      refuse(response, 404);
      return;
    }
    // The compressed form the browser takes, if the file has one.
    const index = (name) => (name.endsWith("/") ? name + "index.html" : name);
    const type = types[extname(index(pathname))];
    let encoding = null;
    for (const [coding, suffix] of type ? encodings : []) {
      if (accepts(request, coding) && await fileInside(root, index(pathname) + suffix) !== null) {
        path = index(path) + suffix;
        encoding = coding;
        break;
      }
    }
    // send finds the file again from that path, answers with its type
    // (application/wasm for .wasm), length and validators, and turns a
    // folder into its index.html.
    send(request, path, { root, index: ["index.html"] })
      .on("error", (error) => refuse(response, error.status || 500))
      .on("directory", () => refuse(response, 404))
      .on("headers", (res) => {
        res.setHeader("Cache-Control", "no-cache");
        res.setHeader("X-Content-Type-Options", "nosniff");
        if (type) {
          res.setHeader("Vary", "Accept-Encoding");
          res.setHeader("Content-Type", type);
        }
        if (encoding)
          res.setHeader("Content-Encoding", encoding);
      })
      .pipe(response);
  });
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => done(server));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [folder, portText = "0"] = process.argv.slice(2);
  if (!folder) {
    console.error("usage: node serve.mjs FOLDER [PORT]");
    process.exit(2);
  }
  const port = Number(portText);
  if (!/^\d+$/.test(portText) || port > 65535) {
    console.error(`Cannot serve on port ${portText}: not a port number (0 to 65535).`);
    process.exit(1);
  }
  try {
    const server = await serve(folder, port);
    console.error(`Serving ${folder}; open this address (Ctrl+C stops it):`);
    console.log(`http://127.0.0.1:${server.address().port}/`);
  } catch (error) {
    const why = { EADDRINUSE: "it is taken", EACCES: "it needs privileges this user lacks" }[error.code] ||
                error.message;
    console.error(`Cannot serve on port ${port}: ${why}.`);
    process.exit(1);
  }
}
