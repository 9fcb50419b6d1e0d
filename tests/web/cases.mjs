// What the browser tests and the server's share: one case a run, named on
// the command line (tests/lib/test-lib.sh gives the shell scripts the same
// form). "--list" prints the names of the cases, one a line, for CTest to
// make a test of each at configure time.

import { existsSync } from "node:fs";
import { join } from "node:path";

// A case fails by throwing; the script reports "FAIL: ..." with the message.
export function fail(message) {
  throw new Error(message);
}

// The folder of the built page, from SITE (as scripts/web build prints
// it); a failure of the case called WHAT where it names none.
export function builtSite(what) {
  const site = process.env.SITE;
  if (!site || !existsSync(join(site, "index.html"))) {
    console.log(`FAIL: ${what}: SITE names no built page (scripts/web build prints its folder)`);
    process.exit(1);
  }
  return site;
}

// The case NAME of CASES to run; for --list, the names, and the end.
export function caseToRun(cases, name) {
  if (name === "--list") {
    console.log(Object.keys(cases).join("\n"));
    process.exit(0);
  }
  if (!cases[name]) {
    console.log(`unknown case ${name}`);
    process.exit(2);
  }
  return cases[name];
}
