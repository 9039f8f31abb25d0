import { defineConfig } from "@playwright/test";
import { fileURLToPath } from "node:url";
import base from "../../playwright.config";

const webDir = fileURLToPath(new URL("../../", import.meta.url));

// Page benchmarks: bundle-serve as in the browser tests, one at a time so that two measurements
// never share the two cores. Each prints its figures; none asserts a time. They measure what a
// user sees: the full browser, with the system's full motion.
export default defineConfig({
  ...base,
  testDir: ".",
  testMatch: "**/*.bench.ts",
  // The real program's benchmarks under host/ have their own configuration.
  testIgnore: ["host/**"],
  fullyParallel: false,
  workers: 1,
  timeout: 300_000,
  use: {
    ...base.use,
    trace: "off",
    reducedMotion: "no-preference",
    launchOptions: { ...base.use?.launchOptions, executablePath: "/usr/bin/chromium" },
  },
  // The server command is written relative to the pages' folder.
  webServer: { ...(base.webServer as object), cwd: webDir } as typeof base.webServer,
});
