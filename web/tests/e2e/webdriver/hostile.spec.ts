// Hostile messages from the page, end to end in the real host: each is answered or ignored as
// the allow-list and the bridge's key say, nothing happens to the window, the host stays up and
// the next legitimate command still works. Then hostile model servers, as the user meets them.
import { readdir, readFile } from "node:fs/promises";
import path from "node:path";
import { en } from "../../../i18n/translations";
import LIMITS from "../../../lib/limits.json" with { type: "json" };
import { fieldValue, openConnectForm, typeInto } from "./connectCard";
import { test, expect } from "./fixtures";
import type { Host } from "./harness";
import { ModelServer, connectModel, test as modelTest } from "./modelServer";
import { clickUntil, exists, pressUntil, signIn, storeRead, storeState } from "./workspace";

type Channel = { postMessage(message: unknown): Promise<unknown> };
type Bridge = { call(command: string, args?: unknown): Promise<unknown> };

// Commands of the host's families that the allow-list does not grant, and names outside them.
const REFUSED = [
  "window.maximize", "window.unmaximize", "window.unminimize", "window.setSize", "window.setMinSize",
  "window.setPosition", "window.setTitle", "window.hide", "window.show", "window.create", "window.destroy",
  "window.center", "window.setDecorations", "window.setAlwaysOnTop", "window.setFocus", "window.setIcon",
  "window.setResizable", "window.startResizeDragging", "window.setCursorPosition", "window.setEnabled",
  "webview.create", "webview.setWebviewSize", "webview.setWebviewPosition", "webview.setWebviewZoom",
  "webview.webviewClose", "webview.reparent", "app.show", "app.hide", "app.setTheme", "event.once",
  "link.reveal", "path.homeDir", "resources.open",
];
const NOT_FOUND = ["shell.execute", "shell.open", "process.exit", "process.restart", "fs.readFile", "http.fetch", "dialog.open", "os.platform"];

// What must not change whatever the page sends.
const windowState = async (host: Host) => ({
  geometry: await host.windowGeometry(),
  windows: await host.windowCount(),
  title: await host.call("window.title", { label: "main" }),
  minimized: await host.call("window.isMinimized", { label: "main" }),
  maximized: await host.call("window.isMaximized", { label: "main" }),
});

test("messages without the key, or with a key of another run, are ignored whatever they carry", async ({ host }) => {
  const before = await windowState(host);
  const answers = await host.run(async () => {
    const channel = (window as unknown as { webkit: { messageHandlers: Record<string, Channel> } }).webkit.messageHandlers.nakhlora;
    const body = JSON.stringify({ cmd: "window.minimize", args: { label: "main" } });
    const otherRun = Array.from(crypto.getRandomValues(new Uint8Array(32)), (b) => b.toString(16).padStart(2, "0")).join("");
    const messages: Record<string, unknown> = {
      "wrong key": `${"0".repeat(64)}\n${body}`,
      "no key": body,
      "key of another run": `${otherRun}\n${body}`,
      "key of another run, lone surrogate": `${otherRun}\n{"cmd":"window.minimize","args":{"label":"main\uD800"}}`,
      "key of another run, 64 MiB": `${otherRun}\n{"cmd":"window.minimize","args":{"pad":"${"x".repeat(64 * 1024 * 1024)}"}}`,
      "not a text": { cmd: "window.minimize", args: { label: "main" } },
    };
    const entries = await Promise.all(
      Object.entries(messages).map(async ([name, message]) => [name, (await channel.postMessage(message)) ?? "no answer"]),
    );
    return Object.fromEntries(entries);
  });
  expect(answers).toEqual({
    "wrong key": "no answer",
    "no key": "no answer",
    "key of another run": "no answer",
    "key of another run, lone surrogate": "no answer",
    "key of another run, 64 MiB": "no answer",
    "not a text": "no answer",
  });
  expect(await windowState(host)).toEqual(before);
  expect(await host.call("app.name")).toEqual({ ok: "Nakhlora AI" });
});

test("keyed messages the bridge refuses: huge, deeply nested, broken text, and every command off the allow-list", async ({ host }) => {
  const before = await windowState(host);
  const answers = await host.run(
    async (refused: string[], notFound: string[]) => {
      const bridge = (window as unknown as { __HOST_BRIDGE__: Bridge }).__HOST_BRIDGE__;
      const settle = (promise: Promise<unknown>) =>
        promise.then(
          (value) => ({ ok: value }),
          (error) => ({ error: String(error) }),
        );
      let nested: unknown = {};
      for (let depth = 0; depth < 5000; depth++) nested = { a: nested };
      const answers: Record<string, unknown> = {
        "64 MiB body": await settle(bridge.call("app.name", { pad: "x".repeat(64 * 1024 * 1024) })),
        "nested 5000 deep": await settle(bridge.call("window.minimize", { label: "main", nested })),
        "lone surrogate": await settle(bridge.call("window.minimize", { label: "main\uD800" })),
      };
      for (const command of [...refused, ...notFound]) answers[command] = await settle(bridge.call(command, { label: "main" }));
      return answers;
    },
    REFUSED,
    NOT_FOUND,
  );
  expect(answers).toEqual({
    "64 MiB body": { error: "malformed message: larger than 1048576 bytes" },
    "nested 5000 deep": { error: "malformed message: nested more than 128 levels deep" },
    "lone surrogate": { error: "malformed message: not valid JSON" },
    ...Object.fromEntries(REFUSED.map((command) => [command, { error: `Command ${command} not allowed by ACL` }])),
    ...Object.fromEntries(NOT_FOUND.map((command) => [command, { error: `Command ${command} not found` }])),
  });
  expect(await windowState(host)).toEqual(before);
  expect(await host.call("window.toggleMaximize", { label: "main" })).toEqual({ ok: null });
  await host.waitFor(async () => ((await host.call("window.isMaximized", { label: "main" })) as { ok: boolean }).ok, {
    message: "the window to be maximised",
  });
});

test("a frame of a foreign origin has no bridge, cannot reach the page's, and is not heard", async ({ host }) => {
  // The start page moves on to the sign-in page; the frame goes into the page that stays.
  await host.waitFor(() => host.run(() => document.querySelector('[data-testid="auth-form"]') !== null), {
    message: "the sign-in page",
  });
  const before = await windowState(host);
  await host.run(
    () =>
      new Promise<void>((resolve) => {
        const frame = document.createElement("iframe");
        frame.id = "foreign";
        // Scripts, but not the page's origin: the frame's origin is opaque.
        frame.setAttribute("sandbox", "allow-scripts");
        frame.srcdoc = "<p>elsewhere</p>";
        frame.onload = () => resolve();
        document.body.append(frame);
      }),
  );
  const seen = await host.runInFrame("#foreign", async () => {
    const w = window as unknown as { __HOST_BRIDGE__?: unknown; webkit?: { messageHandlers?: Record<string, Channel> } };
    let parentBridge: string;
    try {
      parentBridge = typeof (parent as unknown as { __HOST_BRIDGE__?: unknown }).__HOST_BRIDGE__;
    } catch {
      parentBridge = "out of reach";
    }
    const channel = w.webkit?.messageHandlers?.nakhlora;
    const body = JSON.stringify({ cmd: "window.minimize", args: { label: "main" } });
    const answers = channel
      ? await Promise.all([body, `${"f".repeat(64)}\n${body}`].map(async (m) => (await channel.postMessage(m)) ?? "no answer"))
      : [];
    return { origin: location.origin, bridge: typeof w.__HOST_BRIDGE__, parentBridge, answers };
  });
  // The channel reaches every frame; without the key, what the frame posts gets no answer.
  expect(seen).toEqual({ origin: "null", bridge: "undefined", parentBridge: "out of reach", answers: ["no answer", "no answer"] });
  expect(await windowState(host)).toEqual(before);
  expect(await host.call("app.version")).toEqual({ ok: "1.0.0" });
});

// What a hostile model server does to the user, end to end in the real host (the sanitizer
// build): each ends in a clear outcome on the connect card, and the key never shows nor leaves
// for another address.
modelTest.describe("a hostile model server", () => {
  const KEY = "sk-proj-0123456789abcdefghijklmnopqrs";
  const cardAlert = (host: Host) =>
    host.run(() => Array.from(document.querySelectorAll('[data-testid="connect-model-card"] [role="alert"]'), (e) => e.textContent).join("\n"));
  const alertHolds = (host: Host, text: string) => async () => (await cardAlert(host)).includes(text);

  modelTest("Test connection against a server that never answers: Cancel ends the wait, it fails in its limit, and the host lives on after the settings close mid-wait", async ({ host, server }) => {
    await server.scenario("silent");
    const busy = () => host.run(() => document.querySelector('[data-testid="connect-model-card"] form')?.getAttribute("aria-busy") === "true");
    await openConnectForm(host);
    await typeInto(host, en.serverAddress, `${server.url}/v1`);
    await clickUntil(host, "button", () => host.run((t: string) => Array.from(document.querySelectorAll("button")).some((b) => b.textContent === t), en.cancel), "the Cancel button", en.testConnection);
    await clickUntil(host, "button", async () => !(await busy()), "the wait to end", en.cancel);
    expect(await fieldValue(host, en.serverAddress)).toBe(`${server.url}/v1`);

    const started = Date.now();
    await clickUntil(host, "button", busy, "the test to begin", en.testConnection);
    await host.waitFor(alertHolds(host, en.modelErrorTimeout), { timeoutMs: 30_000, message: "the time-out" });
    expect(Date.now() - started).toBeLessThan(25_000);
    // Asked again and the settings closed while it waits: its answer comes to a card that is gone.
    await clickUntil(host, "button", busy, "the test to begin again", en.testConnection);
    await pressUntil(host, "Escape", async () => !(await exists(host, "settings-panel")), "the settings to close");
    // Bridge answers held while the server is silent and answered at its limit, one after the
    // other: the host stays up through both.
    const held = await host.call("model.listModels", { baseUrl: `${server.url}/v1` }, { timeoutMs: 30_000 });
    expect(held).toMatchObject({ ok: { ok: false, error: { kind: "timeout", timeout: "first_byte" } } });
    expect(await host.call("app.name")).toEqual({ ok: "Nakhlora AI" });
  });

  // WebKit lends each page message a script context of its own and lets go of it after 10 s
  // without messages (its idle limit, not ours). When answers were made in the lent context, an
  // answer held for minutes took the host down (JSC::VM::~VM from WebKit's timer) in one run of
  // three to two of three; this hold, past every limit and past that release, keeps the path of
  // such an answer checked under the sanitizer without the minutes. These waits are WebKit's
  // timers, which no state of the page shows.
  modelTest.describe("with a model list allowed to wait for minutes", () => {
    const WEBKIT_IDLE_MS = 10_000;
    const HOLD_MS = 3 * WEBKIT_IDLE_MS;
    const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
    modelTest.use({ hostOptions: { env: { NAKHLORA_AUTOMATION_LIST_WAIT_S: "600" } } });

    modelTest("a bridge answer held longer than any limit is answered, and the host lives on", async ({ host, server }) => {
      modelTest.setTimeout(HOLD_MS + 4 * WEBKIT_IDLE_MS + 60_000);
      await server.scenario("slow-first-byte", { delay_ms: HOLD_MS });
      await host.run((baseUrl: string) => {
        const page = window as unknown as { __held?: unknown; __HOST_BRIDGE__: { call(c: string, a?: unknown): Promise<unknown> } };
        page.__HOST_BRIDGE__.call("model.listModels", { baseUrl }).then(
          (value) => (page.__held = { ok: value }),
          (error) => (page.__held = { error: String(error) }),
        );
      }, `${server.url}/v1`);
      // Long enough for WebKit to let go of the message's context; then a message that makes it a new one.
      await pause(2 * WEBKIT_IDLE_MS);
      expect(await host.call("app.name")).toEqual({ ok: "Nakhlora AI" });
      const held = await host.waitFor(() => host.run(() => (window as unknown as { __held?: unknown }).__held ?? null), {
        timeoutMs: HOLD_MS + 30_000,
        intervalMs: 500,
        message: "the held answer",
      });
      expect(held).toMatchObject({ ok: { ok: true, models: expect.arrayContaining(["echo"]) } });
      // Quiet until WebKit has let go of the newer context too.
      await pause(2.5 * WEBKIT_IDLE_MS);
      expect(await host.call("app.name")).toEqual({ ok: "Nakhlora AI" });
    });
  });

  modelTest("a redirect is shown with its new address, nothing goes there, and the address is used only when the user says so", async ({ host, server }) => {
    const elsewhere = await ModelServer.start();
    try {
      const target = `${elsewhere.url}/v1/models`;
      await server.scenario("redirect-302", { location: target });
      await openConnectForm(host);
      await typeInto(host, en.serverAddress, `${server.url}/v1`);
      await typeInto(host, en.apiKeyOptional, KEY);
      await clickUntil(host, "button", alertHolds(host, en.modelErrorRedirect), "the redirect", en.testConnection);
      expect(await cardAlert(host)).toContain(`302 → ${target}`);
      expect(await fieldValue(host, en.serverAddress)).toBe(`${server.url}/v1`);
      await clickUntil(host, "button", async () => (await fieldValue(host, en.serverAddress)) === `${elsewhere.url}/v1`, "the new address", en.useNewAddress);
      expect(await elsewhere.requests()).toEqual([]);
      expect((await server.requests()).map((r) => r.authorization)).toEqual([`Bearer ${KEY}`]);
    } finally {
      await elsewhere.close();
    }
  });

  modelTest("a body that reflects the key around the cut shows none of it", async ({ host, server }) => {
    await server.scenario("reflect-key", { pad: 480 });
    await openConnectForm(host);
    await typeInto(host, en.serverAddress, `${server.url}/v1`);
    await typeInto(host, en.apiKeyOptional, KEY);
    await clickUntil(host, "button", alertHolds(host, en.modelErrorUnauthorized), "the refusal", en.testConnection);
    const page = await host.run(() => document.documentElement.outerHTML);
    for (let at = 0; at + 8 <= KEY.length; at++) expect(page).not.toContain(KEY.slice(at, at + 8));
  });

  modelTest("a reply refused with the key reflected around the cut shows none of it, in the page or the history file", async ({ host, server }) => {
    await signIn(host);
    expect(await host.call("model.connect", { baseUrl: `${server.url}/v1`, model: "echo", apiKey: KEY }, { timeoutMs: 10_000 })).toMatchObject({ ok: { ok: true } });
    // The key begins 29 characters before the 500-byte cut of what is shown.
    await server.scenario("reflect-key-json", { pad: 440 });
    await send(host, "who am I");
    await host.waitFor(() => host.run((t: string) => document.body.textContent?.includes(t) ?? false, en.replyFailedUnauthorized), {
      timeoutMs: 20_000,
      message: "the refusal in the conversation",
    });
    const dataDir = path.join(host.dir, "data", "nakhlora-ai");
    // What the page holds and shows, and every byte of the saved history (its journal too).
    const places = [await host.run(() => document.documentElement.outerHTML), await storeState(host)];
    const files = await readdir(dataDir).catch(() => []);
    expect(files).toContain("history.sqlite3");
    for (const file of files) places.push((await readFile(path.join(dataDir, file))).toString("latin1"));
    for (const place of places) {
      for (let at = 0; at + 8 <= KEY.length; at++) expect(place).not.toContain(KEY.slice(at, at + 8));
    }
  });

  modelTest("a key for plain http to another machine is warned about and goes nowhere on the first press", async ({ host, server }) => {
    await openConnectForm(host);
    await typeInto(host, en.serverAddress, "http://models.example.com/v1");
    await typeInto(host, en.apiKeyOptional, KEY);
    await typeInto(host, en.modelName, "echo");
    await clickUntil(host, "button", alertHolds(host, en.keyUnencrypted), "the warning", en.connectModel);
    expect(await host.call("model.status")).toMatchObject({ ok: { connected: false } });
    // This machine's own server is no such case: the key goes with the first press.
    expect(await cardAlert(host)).not.toContain(en.modelErrorConnection);
    await host.run((label: string) => {
      const field = Array.from(document.querySelectorAll("label")).find((l) => l.textContent === label)?.control as HTMLInputElement;
      Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, "");
      field.dispatchEvent(new Event("input", { bubbles: true }));
    }, en.serverAddress);
    await typeInto(host, en.serverAddress, `${server.url}/v1`);
    expect(await cardAlert(host)).not.toContain(en.keyUnencrypted);
  });
});

modelTest("a self-signed server's certificate problem is named, with nothing offered to ignore it", async ({ host }) => {
  const tls = await ModelServer.start({ tls: true });
  try {
    await openConnectForm(host);
    await typeInto(host, en.serverAddress, `${tls.url}/v1`);
    await clickUntil(
      host,
      "button",
      async () => (await host.run(() => document.querySelector('[data-testid="model-error"]')?.textContent ?? "")).includes(en.certificateUnknownCa),
      "the certificate's problem",
      en.testConnection,
    );
  } finally {
    await tls.close();
  }
});

/** Fills the composer as typing would and sends it with the button. */
async function send(host: Host, text: string): Promise<void> {
  await host.run((value: string) => {
    const field = document.querySelector('[data-testid="composer"] textarea') as HTMLTextAreaElement;
    Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value")!.set!.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  }, text);
  await clickUntil(host, `[title="${en.sendMessage}"]`, async () => ((await storeRead(host, "conversations")) as unknown[]).length > 0, "the send");
}

/** Resident memory of the web processes, in MiB. */
async function webMemory(host: Host): Promise<number> {
  const sizes = await Promise.all(
    host.webProcesses().map(async (pid) => Number(/^VmRSS:\s+(\d+)/m.exec(await readFile(`/proc/${pid}/status`, "utf8").catch(() => ""))?.[1] ?? 0)),
  );
  return Math.round(sizes.reduce((a, b) => a + b, 0) / 1024);
}

modelTest("25 deltas of 3.5 MB stream with the page answering, and the host cuts the reply at the largest message", async ({ host, server }) => {
  modelTest.setTimeout(180_000);
  await signIn(host);
  await connectModel(host, server);
  const before = await webMemory(host);
  await server.scenario("big-delta", { size: 3_500_000, count: 25 });
  // The longest pause between the page's frames while the reply streams: a frozen page has one
  // as long as the freeze.
  await host.run(() => {
    const w = window as unknown as { __gaps?: { longest: number; last: number } };
    w.__gaps = { longest: 0, last: performance.now() };
    const tick = (now: number) => {
      w.__gaps!.longest = Math.max(w.__gaps!.longest, now - w.__gaps!.last);
      w.__gaps!.last = now;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  await send(host, "go");
  const ended = await host.waitFor(
    async () => {
      const [conversations, active] = await Promise.all([storeRead(host, "conversations"), storeRead(host, "activeConversationId")]);
      const last = (conversations as { id: string; messages: { role: string; content: string; isStreaming: boolean }[] }[])
        .find((c) => c.id === active)
        ?.messages.at(-1);
      return last?.role === "assistant" && !last.isStreaming ? { length: last.content.length, longest: await host.run(() => (window as unknown as { __gaps: { longest: number } }).__gaps.longest) } : null;
    },
    { timeoutMs: 120_000, message: "the reply's end" },
  );
  expect(ended!.length).toBe(LIMITS.messageBytes);
  const grown = (await webMemory(host)) - before;
  console.log(`25 × 3.5 MB: longest pause between frames ${Math.round(ended!.longest)} ms; web processes ${grown} MiB above the start`);
  expect(grown).toBeLessThan(1024);
});
