// The workspace's view of the model connection: what the host reports, nothing older than the
// last change, and "not connected" when the host has no usable answer.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { connectAndRemember, disconnectAndForget, getModelConnection, refreshModelConnection } from "@/lib/connection";
import type { HostBridge } from "@/lib/host";
import { sendsKeyInTheClear } from "@/lib/keyTransport";
import { addressOf } from "@/lib/modelErrorText";
import type { ModelStatus } from "@/lib/modelBridge";

const CONNECTED: ModelStatus = {
  connected: true,
  baseUrl: "http://127.0.0.1:11434/v1",
  model: "llama3.2:3b",
  hasKey: true,
  keyStorage: "secret-service",
};
const DISCONNECTED: ModelStatus = { connected: false, baseUrl: null, model: null, hasKey: false, keyStorage: "none" };

/** A bridge whose answers the test settles by hand, in any order. */
function deferredBridge() {
  const pending: { command: string; args?: Record<string, unknown>; settle: (value: unknown) => void; fail: (e: Error) => void }[] = [];
  const bridge: HostBridge = {
    windowLabel: "main",
    webviewLabel: "main",
    registerCallback: () => 0,
    unregisterCallback: () => false,
    call: (command, args) => new Promise((resolve, reject) => pending.push({ command, args, settle: resolve, fail: reject })),
  };
  const take = (command: string) => {
    const index = pending.findIndex((p) => p.command === command);
    if (index < 0) throw new Error(`${command} was not asked`);
    return pending.splice(index, 1)[0];
  };
  return { bridge, take };
}

let host: ReturnType<typeof deferredBridge>;

beforeEach(async () => {
  host = deferredBridge();
  (globalThis as { window?: unknown }).window = { __HOST_BRIDGE__: host.bridge };
  // Every test starts from a disconnected store.
  const reset = disconnectAndForget();
  host.take("model.disconnect").settle(DISCONNECTED);
  await reset;
});

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
});

describe("model connection", () => {
  it("takes the host's status at start and marks it loaded", async () => {
    const refreshed = refreshModelConnection();
    host.take("model.status").settle(CONNECTED);
    expect(await refreshed).toEqual({ ...CONNECTED, loaded: true });
    expect(getModelConnection().connected).toBe(true);
  });

  it("drops a status answer that a connect overtook", async () => {
    const refreshed = refreshModelConnection();
    const connected = connectAndRemember(CONNECTED.baseUrl!, CONNECTED.model!, "sk-1");
    const connect = host.take("model.connect");
    expect(connect.args).toEqual({ baseUrl: CONNECTED.baseUrl, model: CONNECTED.model, apiKey: "sk-1" });
    connect.settle({ ok: true, status: CONNECTED });
    await connected;
    host.take("model.status").settle(DISCONNECTED);
    await refreshed;
    expect(getModelConnection()).toMatchObject({ connected: true, model: "llama3.2:3b" });
  });

  it("leaves the connection as it was when a connect fails", async () => {
    const answer = connectAndRemember("http://127.0.0.1:1/v1", "m");
    const connect = host.take("model.connect");
    expect(connect.args).toEqual({ baseUrl: "http://127.0.0.1:1/v1", model: "m" });
    const refused = { ok: false, error: { kind: "connection", status: 0, message: "Connection refused" } };
    connect.settle(refused);
    expect(await answer).toEqual(refused);
    expect(getModelConnection()).toEqual({ ...DISCONNECTED, loaded: true });
  });

  it.each([
    ["a refused command", (p: { fail: (e: Error) => void }) => p.fail(new Error("Command model.status not allowed by ACL"))],
    ["no answer", (p: { settle: (v: unknown) => void }) => p.settle(null)],
  ])("counts %s as not connected, loaded", async (_, answer) => {
    const refreshed = refreshModelConnection();
    answer(host.take("model.status") as never);
    expect(await refreshed).toEqual({ ...DISCONNECTED, loaded: true });
  });
});

describe("a key over plain http", () => {
  it.each([
    ["http://192.168.1.20:11434/v1", true],
    ["http://models.example.com/v1", true],
    ["HTTP://Models.Example.com/v1", true],
    ["http://127.0.0.1:11434/v1", false],
    ["http://127.8.9.10/v1", false],
    ["http://localhost:8080/v1", false],
    ["http://[::1]:8080/v1", false],
    ["http://gpu-box.local:8080/v1", false],
    ["http://127.0.0.1.example.com/v1", true],
    ["https://models.example.com/v1", false],
    ["models.example.com", false],
  ])("%s: %s", (address, warned) => expect(sendsKeyInTheClear(address)).toBe(warned));
});

describe("the address a redirect offers", () => {
  it.each([
    ["http://127.0.0.1:9000/v1/models", "http://127.0.0.1:9000/v1"],
    ["https://models.example.com/v1/models?from=old#x", "https://models.example.com/v1"],
    ["https://models.example.com/v1/chat/completions", "https://models.example.com/v1"],
    ["https://models.example.com/", "https://models.example.com"],
    ["javascript:alert(1)", undefined],
    ["not an address", undefined],
  ])("%s", (location, address) => expect(addressOf(location)).toBe(address));
});
