// Quitting the real host while the installer download and a burst of app protocol requests are
// still in flight: the program ends with status 0, the sanitizers (make test-webdriver runs the
// sanitizer build) report nothing, and the download is saved whole or not at all. Twenty runs,
// each closing the window at another moment.
import { existsSync } from "node:fs";
import { readdir, stat } from "node:fs/promises";
import path from "node:path";
import { test, expect } from "@playwright/test";
import { startHost } from "./harness";

const INSTALLER = "/Nakhlora%20AI_1.0.0_x64-setup.exe";
const RUNS = 20;
const RUNS_PER_TEST = 5;

// In the page: the installer's download link clicked, two dozen requests (a third of them for
// the installer), and the window closed `delay` ms later.
function startEverythingThenClose(address: string, delay: number): void {
  const link = document.createElement("a");
  link.href = address;
  link.download = "";
  document.body.append(link);
  link.click();
  for (let n = 0; n < 24; n++) void fetch(n % 3 === 0 ? `${address}?${n}` : `/auth?${n}`).catch(() => {});
  const bridge = (window as unknown as { __HOST_BRIDGE__: { call(command: string): Promise<unknown> } }).__HOST_BRIDGE__;
  setTimeout(() => void bridge.call("window.close").catch(() => {}), delay);
}

for (let first = 0; first < RUNS; first += RUNS_PER_TEST) {
  test(`quitting with the installer download and requests in flight ends cleanly (runs ${first + 1}-${first + RUNS_PER_TEST} of ${RUNS})`, async () => {
    test.setTimeout(RUNS_PER_TEST * 40_000);
    for (let run = first; run < first + RUNS_PER_TEST; run++) {
      const host = await startHost();
      let reports: string[] = [];
      try {
        const installerSize = await host.run(
          async (address: string) => (await (await fetch(address)).arrayBuffer()).byteLength,
          INSTALLER,
        );
        // The window closes from 0 to 190 ms after everything has been set going; the driver
        // may lose the program before it hears back from this script.
        await host.run(startEverythingThenClose, INSTALLER, (run * 10) % 200).catch(() => {});
        expect(await host.waitForExit(), `run ${run + 1}`).toBe(0);
        // Whole or not at all: a download cut short leaves no file behind.
        for (const name of existsSync(host.downloads) ? await readdir(host.downloads) : []) {
          expect({ name, size: (await stat(path.join(host.downloads, name))).size }).toEqual({
            name: "Nakhlora AI_1.0.0_x64-setup.exe",
            size: installerSize,
          });
        }
      } finally {
        const log = await host.log();
        reports = await host.close();
        if (reports.length > 0) await test.info().attach(`host log of run ${run + 1}`, { body: log, contentType: "text/plain" });
      }
      expect(reports, `sanitizer reports of run ${run + 1}`).toEqual([]);
    }
  });
}
