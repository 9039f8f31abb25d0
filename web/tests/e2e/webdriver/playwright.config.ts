import { defineConfig } from "@playwright/test";

// Pages' policy headers outgrow Node's default 16 KB limit (a hash per bundle script): the
// workers that fetch pages from bundle-serve read larger headers.
process.env.NODE_OPTIONS = `${process.env.NODE_OPTIONS ?? ""} --max-http-header-size=65536`.trim();

// The real desktop host driven through WebKitWebDriver (make test-webdriver). Each test starts
// its own display, bus and program, so tests run in parallel safely; the machine's two cores
// set the pace.
export default defineConfig({
  testDir: ".",
  testMatch: "*.spec.ts",
  fullyParallel: true,
  // One worker more than the two cores these suites are sized for: while one test waits on its
  // browser or its program, the others keep both cores busy.
  workers: 3,
  forbidOnly: true,
  retries: 0,
  timeout: 60_000,
  expect: { timeout: 10_000 },
  reporter: [["list"]],
  outputDir: "../../../test-results/webdriver",
});
