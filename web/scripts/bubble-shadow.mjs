// Draws the assistant bubbles' soft shadow once, in Chromium, as the picture that the bubbles
// wear in its place (styles/bubble-shadow.png): the two blurred layers of --shadow-soft around a
// box with the bubbles' corners, at twice the CSS pixel size, cut down to its four corners and a
// middle strip of two pixels each way, which the border image stretches along the sides.
//
//   cd web && node scripts/bubble-shadow.mjs      (Chromium: chromium-headless-shell, scripts/setup)
//
// The numbers here and the bubble-shadow style in styles/globals.css go together.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const SHADOW = "0 2px 15px -3px rgba(0, 0, 0, 0.07), 0 10px 20px -2px rgba(0, 0, 0, 0.04)";
const CORNERS = "16px 16px 16px 6px"; // rounded-2xl, with rounded-bl-md
// How far the shadow reaches beyond the box, in CSS pixels (past that it is wholly transparent).
const OUT = { top: 8, side: 12, bottom: 22 };
// Each slice, from the picture's edge: far enough in that the shadow is the same all along the
// middle strip (to within one level of alpha) and the corners' curves lie inside.
const SLICE = 38;
const SCALE = 2;
// A box large enough for the middle of each side to be unaffected by its corners.
const BOX = 300;

const out = path.join(path.dirname(fileURLToPath(import.meta.url)), "..", "styles", "bubble-shadow.png");
const work = mkdtempSync(path.join(tmpdir(), "bubble-shadow-"));
try {
  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium-headless-shell" });
  const page = await browser.newPage({ deviceScaleFactor: SCALE, viewport: { width: BOX + 200, height: BOX + 200 } });
  await page.setContent(
    `<style>html,body{margin:0;background:transparent}</style>` +
      `<div style="position:absolute;left:100px;top:100px;width:${BOX}px;height:${BOX}px;border-radius:${CORNERS};box-shadow:${SHADOW}"></div>`,
  );
  const full = path.join(work, "full.png");
  await page.screenshot({
    path: full,
    omitBackground: true,
    clip: { x: 100 - OUT.side, y: 100 - OUT.top, width: BOX + 2 * OUT.side, height: BOX + OUT.top + OUT.bottom },
  });
  await browser.close();

  // Corners and middle strips, in device pixels.
  const slice = SLICE * SCALE;
  const width = (BOX + 2 * OUT.side) * SCALE;
  const height = (BOX + OUT.top + OUT.bottom) * SCALE;
  const columns = [`${slice}x`, `2x`, `${slice}x`].map((size, i) => [size, [0, width / 2 - 1, width - slice][i]]);
  const rows = [[slice, 0], [2, height / 2 - 1], [slice, height - slice]];
  const band = ([h, y]) => ["(", ...columns.flatMap(([size, x]) => ["(", full, "-crop", `${size}${h}+${x}+${y}`, "+repage", ")"]), "+append", ")"];
  execFileSync("convert", [...rows.flatMap(band), "-append", "-strip", "-define", "png:exclude-chunks=date,time", out]);
} finally {
  rmSync(work, { recursive: true, force: true });
}
console.log(`bubble-shadow: ${out}`);
