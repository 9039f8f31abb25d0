// The page's side of the Windows host's web-message channel (host/scripts/webview2_channel.js),
// run against a stand-in for WebView2's `chrome.webview`; host/tests/win32/channel_messages_test.cpp
// holds the host's side to the same shapes.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { runInNewContext } from "node:vm";
import { describe, expect, it } from "vitest";

const source = readFileSync(fileURLToPath(new URL("../../../host/scripts/webview2_channel.js", import.meta.url)), "utf8");

type Handler = { postMessage(text: string): Promise<string | undefined> };

function install() {
  const posted: unknown[] = [];
  const listeners: ((event: { data: unknown }) => void)[] = [];
  const callbacks: [number, string][] = [];
  const window: Record<string, unknown> = {
    chrome: {
      webview: {
        postMessage: (message: unknown) => posted.push(message),
        addEventListener: (type: string, listener: (event: { data: unknown }) => void) => {
          if (type === "message") listeners.push(listener);
        },
      },
    },
    __HOST_BRIDGE__: { __runCallback: (id: number, payload: string) => callbacks.push([id, payload]) },
  };
  runInNewContext(`${source}("nakhlora");`, { window });
  const webkit = window.webkit as { messageHandlers: Record<string, Handler> };
  const answer = (data: unknown) => listeners.forEach((listener) => listener({ data }));
  return { window, handler: webkit.messageHandlers.nakhlora, posted, answer, callbacks };
}

describe("the WebView2 channel", () => {
  it("posts each text with an id and settles its promise with the host's answer to that id", async () => {
    const { handler, posted, answer } = install();
    const first = handler.postMessage("key\nfirst");
    const second = handler.postMessage("key\nsecond");
    expect(posted).toEqual([
      { id: 1, text: "key\nfirst" },
      { id: 2, text: "key\nsecond" },
    ]);
    answer({ id: 2, error: "Command foo.bar not found" });
    answer({ id: 1, value: '{"a":1}' });
    await expect(first).resolves.toBe('{"a":1}');
    await expect(second).rejects.toThrow("Command foo.bar not found");
  });

  it("settles an ignored message with undefined, and only once", async () => {
    const { handler, answer } = install();
    const ignored = handler.postMessage("wrong key\n{}");
    answer({ id: 1 });
    answer({ id: 1, value: '"late"' });
    await expect(ignored).resolves.toBeUndefined();
  });

  it("leaves a pending message alone for answers that are not its own", async () => {
    const { handler, answer } = install();
    const pending = handler.postMessage("key\nx");
    for (const other of [null, "text", 1, { id: "1", value: '"no"' }, { id: 9, value: '"no"' }]) answer(other);
    answer({ id: 1, value: '"yes"' });
    await expect(pending).resolves.toBe('"yes"');
  });

  it("hands a callback's payload to the bridge's hidden member as it came", () => {
    const { answer, callbacks } = install();
    answer({ callback: 4, payload: '{"event":"download:ended"}' });
    answer({ callback: "4", payload: "{}" });
    expect(callbacks).toEqual([[4, '{"event":"download:ended"}']]);
  });

  it("cannot be replaced by the page", () => {
    const { window, handler } = install();
    expect(() => {
      window.webkit = {};
    }).toThrow();
    const webkit = window.webkit as { messageHandlers: Record<string, Handler> };
    expect(webkit.messageHandlers.nakhlora).toBe(handler);
    expect(Object.isFrozen(handler) && Object.isFrozen(webkit.messageHandlers)).toBe(true);
  });
});
