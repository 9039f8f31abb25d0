import { defineConfig } from "@playwright/test";

// The pages are tested as the host serves them: bundle-serve answers from the bundle
// compiled into the host build (run `make host` after changing pages).
const port = Number(process.env.E2E_PORT ?? 47123);

// A page's policy header lists a hash for every script of the bundle: with the highlighter's
// grammars, some 330 of them (about 18 KB), beyond Node's default limit of 16 KB. The test
// workers, which fetch pages themselves, read larger headers; the runner's readiness check
// asks for a file that carries no policy.
process.env.NODE_OPTIONS = `${process.env.NODE_OPTIONS ?? ""} --max-http-header-size=65536`.trim();

export default defineConfig({
  testDir: "tests/e2e",
  // The real-host checks under webdriver/ have their own configuration.
  testIgnore: ["webdriver/**"],
  fullyParallel: true,
  // One worker more than the two cores these suites are sized for: while one test waits on its
  // browser or its program, the others keep both cores busy.
  workers: 3,
  forbidOnly: true,
  retries: 0,
  // Generous limits, so that a starved machine makes a test slow rather than red: a test
  // typically takes a few seconds, waiting for states and never for time.
  timeout: 60_000,
  expect: { timeout: 15_000 },
  reporter: [["list"]],
  use: {
    baseURL: `http://127.0.0.1:${port}`,
    browserName: "chromium",
    viewport: { width: 1280, height: 800 },
    // Tests that are not about motion do not wait for it; those that are ask for full motion.
    reducedMotion: "reduce",
    launchOptions: {
      // Debian's build of Chromium's headless shell: the same engine without the browser's
      // interface and GPU process, which roughly halves what each test costs the machine.
      executablePath: "/usr/bin/chromium-headless-shell",
      args: [
        "--no-sandbox",
        "--disable-gpu",
        "--disable-background-networking",
        "--disable-component-update",
        "--disable-sync",
        "--no-first-run",
      ],
    },
    // A trace records every step of every test, which costs about a third of the suite's
    // time; a failure keeps its screenshot and the page's accessibility snapshot instead.
    trace: "off",
    screenshot: "only-on-failure",
  },
  webServer: {
    command: `../build/bundle-serve --port ${port}`,
    url: `http://127.0.0.1:${port}/favicon.ico`,
    reuseExistingServer: false,
    timeout: 10_000,
  },
});
