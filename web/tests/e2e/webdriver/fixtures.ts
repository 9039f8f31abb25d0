// Playwright fixtures for tests of the real host: `host` is a fresh program on a private
// display and bus for each test (see harness.ts), closed after the test whatever happened.
// On failure, the screen, the web view and the program's log are attached to the report; a
// sanitizer report of the program fails the test.
import { test as base, expect } from "@playwright/test";
import { startHost, type Host, type HostOptions } from "./harness";

export const test = base.extend<{ host: Host; hostOptions: HostOptions }>({
  hostOptions: [{}, { option: true }],
  host: async ({ hostOptions }, use, testInfo) => {
    const host = await startHost(hostOptions);
    try {
      await use(host);
    } finally {
      if (testInfo.status !== testInfo.expectedStatus) {
        const screen = testInfo.outputPath("screen.png");
        await host.screenshotScreen(screen).catch(() => {});
        await testInfo.attach("screen", { path: screen, contentType: "image/png" }).catch(() => {});
        await testInfo.attach("host log", { body: await host.log(), contentType: "text/plain" });
      }
      const reports = await host.close();
      // A sanitizer's finding is a defect of the program, whichever test ran into it.
      if (reports.length > 0) {
        await testInfo.attach("sanitizer reports", { body: reports.join("\n"), contentType: "text/plain" });
        throw new Error(`the sanitizers reported:\n${reports.join("\n").slice(0, 6000)}`);
      }
    }
  },
});

export { expect };
