// A stand-in for the desktop host's bridge, for checking the page side of the title
// bar and of the model connection in Chromium: it records each command, keeps a maximised
// flag and plays a model server as the options describe. The real host is exercised by the
// WebDriver checks.
import type { ModelError, ModelStatus } from "../../../lib/modelBridge";

export const HOST_CALLS = "__e2eHostCalls";
export const HOST_RELEASE = "__e2eHostRelease";
export const HOST_MODEL_SERVER = "__e2eModelServer";

/** The model server behind the fake host's model.* commands. */
export interface FakeModelServer {
  /** The connection saved before the page loaded; none when left out. */
  status?: ModelStatus;
  /** The models the server lists. */
  models?: string[];
  /** What listing the models, and so connecting, fails with. */
  error?: ModelError;
  /** Where a key given with a connect is kept. */
  keyStorage?: "session" | "secret-service";
}

export interface FakeHostOptions {
  maximized?: boolean;
  /** Commands whose promise is rejected the way the host refuses a command. */
  refuse?: string[];
  model?: FakeModelServer;
  /** Commands whose answer waits until the test calls window[HOST_RELEASE](command). */
  hold?: string[];
  /** What history.status answers; history commands answer null otherwise. */
  historyStatus?: Record<string, unknown>;
  /** A saved history the other history commands answer from (writes are acknowledged). */
  history?: FakeHistory;
}

/** What the fake host's history holds and finds. */
export interface FakeHistory {
  conversations?: { id: string; title: string; createdAt: number; updatedAt: number; messageCount: number }[];
  /** Each conversation's messages, as history.load answers them. */
  messages?: Record<string, unknown[]>;
  /** history.search's results for each query as the page sends it (none for the others). */
  search?: Record<string, unknown[]>;
}

/** Serialised into the page by addInitScript; must not close over anything. */
export function installFakeHost(options: FakeHostOptions & { callsName: string; releaseName: string; serverName: string }): void {
  const calls: { command: string; args: unknown }[] = [];
  const held: { command: string; release: () => void }[] = [];
  let maximized = options.maximized ?? false;
  // The test may change the server's behaviour while the page runs.
  const server: FakeModelServer = { ...options.model };
  const disconnected = { connected: false, baseUrl: null, model: null, hasKey: false, keyStorage: "none" };
  let status: unknown = server.status ?? disconnected;
  const scope = globalThis as unknown as Record<string, unknown>;
  scope[options.callsName] = calls;
  scope[options.serverName] = server;
  scope[options.releaseName] = (command: string) => {
    const index = held.findIndex((h) => h.command === command);
    if (index < 0) throw new Error(`no answer to ${command} is held`);
    held.splice(index, 1)[0].release();
  };

  // The address as the host mends it: "/v1" added, trailing slashes dropped.
  const normalise = (text: string): string | null => {
    const trimmed = text.trim();
    if (!/^https?:\/\/[^/]+/.test(trimmed)) return null;
    const bare = trimmed.replace(/\/+$/, "");
    return bare.endsWith("/v1") ? bare : `${bare}/v1`;
  };
  const model = (command: string, args: Record<string, unknown>): unknown => {
    if (command === "model.status") return status;
    if (command === "model.disconnect") return (status = disconnected);
    const baseUrl = normalise(String(args.baseUrl ?? ""));
    if (baseUrl === null) return { ok: false, error: { kind: "invalid_address", status: 0, message: "no_scheme" } };
    if (server.error) return { ok: false, error: server.error };
    if (command === "model.listModels") return { ok: true, baseUrl, models: server.models ?? [] };
    const hasKey = typeof args.apiKey === "string" && args.apiKey !== "";
    status = { connected: true, baseUrl, model: args.model, hasKey, keyStorage: hasKey ? (server.keyStorage ?? "secret-service") : "none" };
    return { ok: true, status };
  };

  const answer = (command: string, args: Record<string, unknown>): unknown => {
    if (command === "window.toggleMaximize" || command === "window.internalToggleMaximize") maximized = !maximized;
    if (command === "window.isMaximized") return maximized;
    if (command.startsWith("model.")) return model(command, args);
    if (command === "history.status") return options.historyStatus ?? null;
    const history = options.history;
    if (!history || !command.startsWith("history.")) return null;
    if (command === "history.list") return { ok: true, conversations: args.after ? [] : (history.conversations ?? []) };
    if (command === "history.load") return { ok: true, messages: history.messages?.[String(args.conversationId)] ?? [] };
    if (command === "history.search") return { ok: true, results: history.search?.[String(args.query)] ?? [] };
    return { ok: true };
  };

  (window as unknown as Record<string, unknown>).__HOST_BRIDGE__ = {
    windowLabel: "main",
    webviewLabel: "main",
    registerCallback: () => 0,
    unregisterCallback: () => false,
    setMaximized: (value: boolean) => {
      maximized = value;
    },
    call(command: string, args: Record<string, unknown> = {}) {
      calls.push({ command, args });
      if (options.refuse?.includes(command)) {
        return Promise.reject(new Error(`Command ${command} not allowed by ACL`));
      }
      const value = answer(command, args);
      if (!options.hold?.includes(command)) return Promise.resolve(value);
      return new Promise((resolve) => held.push({ command, release: () => resolve(value) }));
    },
  };
}
