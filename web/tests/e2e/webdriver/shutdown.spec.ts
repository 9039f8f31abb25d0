// Quitting the real host while the installer download and a burst of app protocol requests are
// still in flight: the program ends with status 0, the sanitizers (make test-webdriver runs the
// sanitizer build) report nothing, and the download is saved whole or not at all. Twenty runs,
// each closing the window at another moment. The same while a reply streams and the history's
// saves of it are in flight: no answer reaches the page once its window is gone.
import { existsSync } from "node:fs";
import { readdir, stat } from "node:fs/promises";
import path from "node:path";
import { test, expect } from "@playwright/test";
import { startHost } from "./harness";
import { connectModel, test as modelTest } from "./modelServer";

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

// In the page: a slow reply started, and saves of it sent as it streams (none awaited), then,
// once `pieces` pieces of it arrived, the window closed while the reply and the saves are in
// flight.
async function streamSaveThenClose(pieces: number): Promise<void> {
  const bridge = (window as unknown as {
    __HOST_BRIDGE__: {
      call(command: string, args?: unknown): Promise<unknown>;
      registerCallback(callback: (payload: unknown) => void, once: boolean): number;
    };
  }).__HOST_BRIDGE__;
  const save = (command: string, args: unknown) => void bridge.call(command, args).catch(() => {});
  save("history.createConversation", { conversationId: "c", title: "t", createdAt: 1, updatedAt: 1 });
  const message = { id: "a", role: "assistant", content: "", timestamp: 1, state: "streaming", details: {} };
  save("history.addMessage", { conversationId: "c", updatedAt: 2, message });
  let offset = 0;
  let seen = 0;
  await new Promise<void>((resolve) => {
    const callback = bridge.registerCallback((payload) => {
      const event = payload as { type: string; text?: string };
      if (event.type !== "text" || !event.text) return;
      save("history.appendText", { conversationId: "c", messageId: "a", field: "content", offset, text: event.text });
      offset += event.text.length;
      if (++seen === pieces) resolve();
    }, false);
    void bridge.call("model.startReply", { id: "r", callback, messages: [{ role: "user", content: "long ".repeat(200) }] });
  });
  // Saves enough to keep the history's queue draining for a while after the window has gone, as
  // the reply goes on streaming.
  const long = "x".repeat(900_000);
  for (let n = 0; n < 40; n++) save("history.addMessage", { conversationId: "c", updatedAt: 3, message: { ...message, id: "b", content: long } });
  void bridge.call("window.close").catch(() => {});
}

for (const pieces of [1, 5, 20]) {
  modelTest(`closing the window while a reply streams and its saves are in flight ends cleanly (after ${pieces} pieces)`, async ({ host, server }) => {
    await connectModel(host, server);
    await server.scenario("slow", { gap_ms: 10 });
    // The driver may lose the program before it hears back from this script.
    await host.run(streamSaveThenClose, pieces).catch(() => {});
    expect(await host.waitForExit()).toBe(0);
  });
}
