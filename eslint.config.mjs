// ESLint's recommended rules over the project's JavaScript, each file
// with the globals of where it runs.
import js from "@eslint/js";
import globals from "globals";

export default [
    { ignores: ["build*/**", "node_modules/**"] },
    js.configs.recommended,
    {
        // The page's own script, in the browser beside Emscripten's
        // runtime, whose SDL it reads; it defines Module itself.
        files: ["web/page.js"],
        languageOptions: { sourceType: "script", globals: { ...globals.browser, SDL: "readonly" } },
    },
    {
        files: ["web/service-worker.js"],
        languageOptions: { sourceType: "script", globals: globals.serviceworker },
    },
    {
        // Node.js programs: the server and its libraries.
        files: ["scripts/**/*.mjs", "bench/**/*.mjs", "tests/**/*.mjs"],
        languageOptions: { globals: globals.node },
    },
    {
        // Node.js programs that also hand functions to a page
        // (page.evaluate, a WebDriver script), which run there, beside
        // the page's Module in the benchmark's.
        files: ["tests/web/**/*.mjs", "bench/web-bench.mjs", "scripts/lib/page-picture.mjs", "scripts/lib/webkit.mjs"],
        languageOptions: { globals: { ...globals.node, ...globals.browser, Module: "readonly" } },
    },
];
