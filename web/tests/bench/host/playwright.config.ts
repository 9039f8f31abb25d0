import { defineConfig } from "@playwright/test";

// Benchmarks of the real program (make bench): the release build of app-automation on its own
// display, against the fake model server, one at a time. Each prints its figures; none asserts
// a time.
export default defineConfig({
  testDir: ".",
  testMatch: "*.bench.ts",
  fullyParallel: false,
  workers: 1,
  forbidOnly: true,
  retries: 0,
  timeout: 15 * 60_000,
  reporter: [["line"]],
  outputDir: "../../../test-results/bench-host",
});
