import { defineConfig } from "@playwright/test";

// The soak of the release program in the real host (make soak): one long run on its own display.
export default defineConfig({
  testDir: ".",
  testMatch: "*.spec.ts",
  workers: 1,
  forbidOnly: true,
  retries: 0,
  timeout: 60 * 60_000,
  reporter: [["list"]],
  outputDir: "../../test-results/soak",
});
