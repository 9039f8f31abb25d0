// Builds the message harness with the same production React as the pages, into a folder of
// its own, and serves it to a Playwright page under the pages' origin, their style sheet and
// their security policy.
import { rmSync } from "node:fs";
import { mkdtemp, readFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import type { Page } from "@playwright/test";
import { build } from "vite";

const webDir = fileURLToPath(new URL("../../", import.meta.url));
export const HARNESS_PATH = "/__harness__/";

let built: Promise<string> | undefined;

/** The folder holding the built harness; built once per test process. */
export function buildHarness(): Promise<string> {
  built ??= (async () => {
    const outDir = await mkdtemp(path.join(tmpdir(), "nakhlora-harness-"));
    process.once("exit", () => rmSync(outDir, { recursive: true, force: true }));
    await build({
      configFile: false,
      root: webDir,
      logLevel: "error",
      mode: "production",
      base: HARNESS_PATH,
      resolve: { alias: { "@": webDir } },
      build: {
        outDir,
        emptyOutDir: true,
        rollupOptions: {
          input: path.join(webDir, "tests/harness/message-content.tsx"),
          output: { entryFileNames: "harness.js", chunkFileNames: "chunks/[name]-[hash].js" },
        },
      },
    });
    return outDir;
  })();
  return built;
}

/** Opens the harness in the page, with the built site's style sheet and security policy. */
export async function openHarness(page: Page): Promise<void> {
  const outDir = await buildHarness();
  const index = await page.request.get("/");
  const policy = index.headers()["content-security-policy"];
  const styles = [...(await index.text()).matchAll(/<link rel="stylesheet" href="([^"]+)"/g)].map((m) => m[1]);
  const html = [
    "<!DOCTYPE html><html lang=en><head><meta charset=utf-8>",
    ...styles.map((href) => `<link rel="stylesheet" href="${href}">`),
    `</head><body><div id="root"></div><script type="module" src="${HARNESS_PATH}harness.js"></script></body></html>`,
  ].join("");
  await page.route(`**${HARNESS_PATH}**`, async (route) => {
    const file = new URL(route.request().url()).pathname.slice(HARNESS_PATH.length);
    if (file === "") {
      await route.fulfill({ contentType: "text/html", headers: { "content-security-policy": policy }, body: html });
    } else {
      await route.fulfill({ contentType: "text/javascript", body: await readFile(path.join(outDir, file)) });
    }
  });
  await page.goto(HARNESS_PATH);
  await page.waitForFunction(() => "harness" in window);
}
