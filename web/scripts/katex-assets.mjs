// Copies KaTeX's style sheet and its fonts from the npm package into the built site, under
// /katex/, after `next build`: the workspace links the sheet once a user is signed in. Outside
// the pages' module graph, so that the first documents carry no font hints for them.
//
//   cd web && node scripts/katex-assets.mjs out
//
// Only the WOFF2 fonts: the sheet names them first, and every engine the program runs on reads them.
import { copyFileSync, mkdirSync, readdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

const web = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
const katex = path.join(web, "node_modules/katex/dist");
const target = path.join(path.resolve(process.argv[2] ?? path.join(web, "out")), "katex");

mkdirSync(path.join(target, "fonts"), { recursive: true });
copyFileSync(path.join(katex, "katex.min.css"), path.join(target, "katex.min.css"));
for (const font of readdirSync(path.join(katex, "fonts")).filter((name) => name.endsWith(".woff2"))) {
  copyFileSync(path.join(katex, "fonts", font), path.join(target, "fonts", font));
}
