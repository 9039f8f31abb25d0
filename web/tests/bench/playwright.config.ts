import { defineConfig } from "@playwright/test";
import { fileURLToPath } from "node:url";
import base from "../../playwright.config";

const webDir = fileURLToPath(new URL("../../", import.meta.url));

// Page benchmarks: the same Chromium and bundle-serve as the browser tests, one at a time so
// that two measurements never share the two cores. Each prints its figures; none asserts a time.
export default defineConfig({
  ...base,
  testDir: ".",
  testMatch: "**/*.bench.ts",
  testIgnore: [],
  fullyParallel: false,
  workers: 1,
  timeout: 300_000,
  use: { ...base.use, trace: "off" },
  // The server command is written relative to the pages' folder.
  webServer: { ...(base.webServer as object), cwd: webDir } as typeof base.webServer,
});
