// The page bridge as pages see it in the real host, and its absence in an ordinary browser.
import { chromium } from "@playwright/test";
import { test, expect } from "./fixtures";
import { startBundleServe } from "./harness";

type Bridge = {
  call(command: string, args?: unknown): Promise<unknown>;
  registerCallback(callback: (payload: unknown) => void, once: boolean): number;
  unregisterCallback(id: number): boolean;
  windowLabel: string;
  webviewLabel: string;
};

test("every document gets the bridge, and the page can neither replace nor change it", async ({ host }) => {
  const inspect = () =>
    host.run(() => {
      "use strict";
      const w = window as unknown as Record<string, unknown>;
      const original = w.__HOST_BRIDGE__ as Bridge;
      const attempts = [
        () => {
          w.__HOST_BRIDGE__ = {};
        },
        () => delete w.__HOST_BRIDGE__,
        () => Object.defineProperty(window, "__HOST_BRIDGE__", { value: {} }),
        () => {
          (original as unknown as Record<string, unknown>).call = () => "hijacked";
        },
        () => {
          (original as unknown as Record<string, unknown>).windowLabel = "other";
        },
      ];
      const refused = attempts.map((attempt) => {
        try {
          attempt();
          return false;
        } catch {
          return true;
        }
      });
      const descriptor = Object.getOwnPropertyDescriptor(window, "__HOST_BRIDGE__")!;
      return {
        keys: Object.keys(original).sort(),
        labels: [original.windowLabel, original.webviewLabel],
        frozen: Object.isFrozen(original),
        writable: descriptor.writable,
        configurable: descriptor.configurable,
        refused,
        unchanged: w.__HOST_BRIDGE__ === original && original.call("app.name") instanceof Promise,
      };
    });
  const expected = {
    keys: ["call", "registerCallback", "unregisterCallback", "webviewLabel", "windowLabel"],
    labels: ["main", "main"],
    frozen: true,
    writable: false,
    configurable: false,
    refused: [true, true, true, true, true],
    unchanged: true,
  };
  expect(await inspect()).toEqual(expected);
  await host.navigate("/pricing");
  expect(await inspect()).toEqual(expected);
  expect(await host.call("app.name")).toEqual({ ok: "Nakhlora AI" });
});

test("commands answer from the host; refusals reject with the host's text", async ({ host }) => {
  const cases: [string, Record<string, unknown> | undefined, unknown][] = [
    ["app.name", undefined, { ok: "Nakhlora AI" }],
    ["app.version", undefined, { ok: "1.0.0" }],
    ["app.identifier", undefined, { ok: "com.nakhlora.ai" }],
    ["app.hostVersion", undefined, { ok: expect.stringMatching(/^WebKitGTK \d+\.\d+\.\d+$/) }],
    ["window.title", { label: "main" }, { ok: "Nakhlora AI" }],
    ["window.innerSize", { label: "main" }, { ok: { width: 1280, height: 800 } }],
    ["window.isDecorated", {}, { ok: false }],
    ["window.scaleFactor", {}, { ok: 1 }],
    ["window.maximize", { label: "main" }, { error: "Command window.maximize not allowed by ACL" }],
    ["shell.execute", {}, { error: "Command shell.execute not found" }],
    ["window.setFullscreen", { label: "main", value: "yes" }, { error: expect.stringContaining("`value`") }],
    ["link.open", { path: "file:///etc/passwd" }, { error: expect.stringContaining("pattern") }],
  ];
  for (const [command, args, answer] of cases) {
    expect(await host.call(command, args), command).toEqual(answer);
  }
  // The window the page reports is the one on the screen.
  const position = (await host.call("window.innerPosition", { label: "main" })) as { ok: { x: number; y: number } };
  const geometry = await host.windowGeometry();
  expect(position.ok).toEqual({ x: geometry.x, y: geometry.y });
});

test("a message without the bridge's key gets no answer and does nothing", async ({ host }) => {
  const answers = await host.run(async () => {
    const channel = (window as unknown as { webkit: { messageHandlers: Record<string, { postMessage(m: unknown): Promise<unknown> }> } })
      .webkit.messageHandlers.nakhlora;
    const body = JSON.stringify({ cmd: "window.minimize", args: { label: "main" } });
    return Promise.all([
      channel.postMessage(`${"0".repeat(64)}\n${body}`),
      channel.postMessage(body),
      channel.postMessage({ cmd: "window.minimize" }),
    ]);
  });
  // The channel's automatic answer: the bridge script would leave its promise pending.
  expect(answers).toEqual([null, null, null]);
  expect(await host.call("window.isMinimized", { label: "main" })).toEqual({ ok: false });
  expect(await host.windowCount()).toBe(1);
});

test("host events reach the page's registered callbacks; one-shot callbacks run once; unregistered ones never", async ({ host }) => {
  await host.run(async () => {
    const bridge = (window as unknown as { __HOST_BRIDGE__: Bridge }).__HOST_BRIDGE__;
    const seen: unknown[] = [];
    (window as unknown as { seen: unknown[] }).seen = seen;
    const every = bridge.registerCallback((event) => seen.push(["every", event]), false);
    const once = bridge.registerCallback((event) => seen.push(["once", (event as { payload: unknown }).payload]), true);
    const done = bridge.registerCallback(() => seen.push("done"), false);
    const gone = bridge.registerCallback(() => seen.push("gone"), false);
    await bridge.call("event.listen", { event: "ping", handler: every });
    await bridge.call("event.listen", { event: "ping", handler: once });
    await bridge.call("event.listen", { event: "ping", handler: gone });
    await bridge.call("event.listen", { event: "done", handler: done });
    seen.push(["unregistered", bridge.unregisterCallback(gone), bridge.unregisterCallback(gone)]);
    await bridge.call("event.emit", { event: "ping", payload: { n: 1 } });
    await bridge.call("event.emit", { event: "ping", payload: { n: 2 } });
    // Callbacks run in the order the host delivers them: "done" comes last.
    await bridge.call("event.emit", { event: "done" });
  });
  const seen = await host.waitFor(
    async () => {
      const list = await host.run(() => (window as unknown as { seen: unknown[] }).seen);
      return list.includes("done") ? list : null;
    },
    { message: "the events to arrive" },
  );
  expect(seen).toEqual([
    ["unregistered", true, false],
    ["every", { event: "ping", id: expect.any(Number), payload: { n: 1 } }],
    ["once", { n: 1 }],
    ["every", { event: "ping", id: expect.any(Number), payload: { n: 2 } }],
    "done",
  ]);
});

test("a page in an ordinary browser has no bridge", async () => {
  const server = await startBundleServe();
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update", "--disable-sync", "--no-first-run"],
  });
  try {
    const page = await browser.newPage();
    await page.goto(`${server.url}/`);
    await page.waitForLoadState("load");
    expect(await page.evaluate(() => ({ bridge: "__HOST_BRIDGE__" in window, title: document.title }))).toEqual({
      bridge: false,
      title: expect.stringContaining("Nakhlora AI"),
    });
  } finally {
    await browser.close();
    await server.close();
  }
});
