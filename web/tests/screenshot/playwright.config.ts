import { defineConfig } from "@playwright/test";

// The software centres' screenshot, taken from the real host (make screenshot).
export default defineConfig({
  testDir: ".",
  testMatch: "*.spec.ts",
  workers: 1,
  forbidOnly: true,
  retries: 0,
  timeout: 120_000,
  reporter: [["list"]],
  outputDir: "../../test-results/screenshot",
});
