// What the workspace asks the host to keep in connected mode: each changed message once at its
// place, a streaming reply at most every 2 s, edits dropping what followed, deletes and Clear All;
// conversations begun before a model was connected whole once it is; the saved list in two
// pages; nothing without a connection or with the switch off, and nothing cleared by signing out.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { connectAndRemember, disconnectAndForget, refreshModelConnection } from "@/lib/connection";
import type { HostBridge } from "@/lib/host";
import type { SavedConversation } from "@/lib/historyBridge";
import { FIRST_LISTED, STREAM_SAVE_MS, startHistorySync } from "@/lib/historySync";
import { ar, en } from "@/i18n/translations";
import { useAppStore } from "@/store";

interface Call {
  command: string;
  args?: Record<string, unknown>;
}

const CONNECTED = { connected: true, baseUrl: "http://127.0.0.1:1/v1", model: "echo", hasKey: false, keyStorage: "none" };

let calls: Call[];
let stop: () => void;

/** A host that answers every history command at once, with `failure` when one is set. */
let failure: { kind: string; message: string } | null = null;
let movedAside: string | null = null;
// What the host holds, the most recently changed first; listed a page at a time as asked.
let saved: SavedConversation[] = [];
// Called before the list's answer is given.
let onList: ((args: Record<string, unknown> | undefined) => void) | null = null;

function listed(args?: { limit?: number; after?: { id: string } }): SavedConversation[] {
  const from = args?.after ? saved.findIndex((h) => h.id === args.after!.id) + 1 : 0;
  return saved.slice(from, args?.limit ? from + args.limit : undefined);
}
function answeringBridge(connected: boolean): HostBridge {
  // As the host: the list is empty while no model is connected.
  let hostConnected = connected;
  return {
    windowLabel: "main",
    webviewLabel: "main",
    registerCallback: () => 0,
    unregisterCallback: () => false,
    call: async (command, args) => {
      if (command === "model.status") return hostConnected ? CONNECTED : { ...CONNECTED, connected: false, baseUrl: null, model: null };
      if (command === "model.connect") return (hostConnected = true), { ok: true, status: CONNECTED };
      if (command === "model.disconnect") return (hostConnected = false), { ...CONNECTED, connected: false, baseUrl: null, model: null };
      calls.push({ command, args });
      if (failure && command !== "history.list") return { ok: false, error: failure };
      if (command === "history.list") {
        onList?.(args);
        return { ok: true, conversations: hostConnected ? listed(args) : [], ...(movedAside ? { movedAside } : {}) };
      }
      return { ok: true, found: true };
    },
  };
}

async function begin(connected: boolean): Promise<void> {
  calls = [];
  (globalThis as { window?: unknown }).window = { __HOST_BRIDGE__: answeringBridge(connected) };
  if (connected) await connectAndRemember(CONNECTED.baseUrl, CONNECTED.model);
  else await disconnectAndForget();
  useAppStore.setState({ isAuthenticated: true, conversations: [], activeConversationId: null, saveHistory: true });
  const empty = useAppStore.getState().conversations;
  const known = refreshModelConnection();
  stop = startHistorySync(known);
  await known;
  // Connected, the saved list is put in, an empty one too.
  if (connected) await vi.waitFor(() => expect(useAppStore.getState().conversations).not.toBe(empty));
  calls = [];
}

// The test host answers at once: once a task has passed, every answer asked for has been taken in.
const answered = () => new Promise((resolve) => setTimeout(resolve, 0));

const saves = () =>
  calls
    .filter((c) => c.command === "history.saveMessage")
    .map((c) => {
      const message = c.args!.message as { role: string; content: string };
      return [c.args!.index, message.role, message.content, c.args!.truncate];
    });

afterEach(() => {
  failure = null;
  movedAside = null;
  saved = [];
  onList = null;
  stop();
  vi.useRealTimers();
  delete (globalThis as { window?: unknown }).window;
});

describe("connected, saving on", () => {
  beforeEach(() => begin(true));

  it("writes each new or changed message once, at its place", () => {
    const s = useAppStore.getState();
    const id = s.createConversation();
    expect(calls).toEqual([]); // an empty conversation is not kept
    s.insertMessage(id, "user", "سؤال 🌴");
    const reply = s.insertMessage(id, "assistant", "answer", { modelReply: { model: "echo", completionTokens: 3 } });
    expect(saves()).toEqual([
      [0, "user", "سؤال 🌴", false],
      [1, "assistant", "answer", false],
    ]);
    expect(calls[1].args).toMatchObject({ conversationId: id, title: "سؤال 🌴", message: { details: { modelReply: { model: "echo" } } } });
    s.renameConversation(id, "renamed");
    expect(calls.at(-1)).toMatchObject({ command: "history.rename", args: { conversationId: id, title: "renamed" } });
    s.patchMessage(id, reply, { failure: { kind: "server", detail: "x" }, feedback: "up" });
    expect(saves().at(-1)).toEqual([1, "assistant", "answer", false]);
    expect(calls.at(-1)!.args!.message).toMatchObject({ details: { feedback: "up", failure: { kind: "server" } } });
  });

  it("writes a streaming reply when it starts, at most every 2 s, and when it ends", () => {
    vi.useFakeTimers();
    const s = useAppStore.getState();
    const id = s.createConversation();
    s.insertMessage(id, "user", "q");
    const reply = s.insertMessage(id, "assistant", "", { isStreaming: true });
    for (let i = 1; i <= 30; i++) {
      s.patchMessage(id, reply, { content: "x".repeat(i) });
      vi.advanceTimersByTime(100); // 3 s of deltas
    }
    s.patchMessage(id, reply, { content: "done", isStreaming: false });
    const written = saves().slice(1);
    expect(written[0]).toEqual([1, "assistant", "", false]);
    expect(written.at(-1)).toEqual([1, "assistant", "done", false]);
    expect(written.length).toBeLessThanOrEqual(2 + Math.ceil(3000 / STREAM_SAVE_MS));
    // Nothing is left to fire after the end.
    const count = calls.length;
    vi.advanceTimersByTime(5 * STREAM_SAVE_MS);
    expect(calls.length).toBe(count);
  });

  it("drops what followed an edited message or a regenerated reply", () => {
    const s = useAppStore.getState();
    const id = s.createConversation();
    const first = s.insertMessage(id, "user", "one");
    const reply = s.insertMessage(id, "assistant", "two");
    s.insertMessage(id, "user", "three");
    calls = [];
    s.rewindConversation(id, reply);
    expect(saves()).toEqual([[0, "user", "one", true]]);
    s.insertMessage(id, "assistant", "two again");
    calls = [];
    s.rewindConversation(id, first, "one, edited");
    expect(saves()).toEqual([[0, "user", "one, edited", true]]);
  });

  it("deletes a conversation, clears on Clear All, and clears nothing on signing out", () => {
    const s = useAppStore.getState();
    const a = s.createConversation();
    s.insertMessage(a, "user", "a");
    const b = s.createConversation();
    s.insertMessage(b, "user", "b");
    calls = [];
    s.deleteConversation(a);
    expect(calls.filter((c) => c.command.startsWith("history."))).toEqual([
      { command: "history.delete", args: { conversationId: a } },
    ]);
    calls = [];
    s.clearAllConversations();
    expect(calls).toEqual([{ command: "history.clear", args: undefined }]);
    s.createConversation();
    s.insertMessage(useAppStore.getState().activeConversationId!, "user", "c");
    calls = [];
    s.logout();
    expect(calls).toEqual([]);
  });

  it("stops at once when the switch goes off, and starts again from then on", () => {
    vi.useFakeTimers();
    const s = useAppStore.getState();
    const id = s.createConversation();
    s.insertMessage(id, "user", "q");
    const reply = s.insertMessage(id, "assistant", "", { isStreaming: true });
    s.patchMessage(id, reply, { content: "partial" }); // waits for its 2 s
    s.setSaveHistory(false);
    calls = [];
    vi.advanceTimersByTime(2 * STREAM_SAVE_MS);
    s.patchMessage(id, reply, { content: "whole", isStreaming: false });
    s.insertMessage(id, "user", "unsaved");
    expect(calls).toEqual([]);
    s.setSaveHistory(true);
    s.insertMessage(id, "user", "saved");
    expect(saves()).toEqual([[3, "user", "saved", false]]);
  });
});

it("tells a failure in the user's language once, and the workspace keeps the conversation", async () => {
  await begin(true);
  failure = { kind: "full", message: "saving a message: database or disk is full" };
  useAppStore.setState({ language: "ar", toasts: [] });
  const s = useAppStore.getState();
  const id = s.createConversation();
  s.insertMessage(id, "user", "one");
  s.insertMessage(id, "assistant", "two");
  await vi.waitFor(() => expect(useAppStore.getState().toasts.length).toBeGreaterThan(0));
  await answered();
  expect(useAppStore.getState().toasts.map((t) => [t.type, t.message])).toEqual([["error", ar.historyFull]]);
  expect(useAppStore.getState().conversations[0].messages.map((m) => m.content)).toEqual(["one", "two"]);
});

it("tells the user when a damaged file was set aside at sign-in", async () => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(Date.now() + 60_000); // past the previous test's toast
  movedAside = "/home/u/.local/share/nakhlora-ai/history.sqlite3.damaged-20260101T000000Z";
  useAppStore.setState({ language: "en", toasts: [] });
  await begin(true);
  expect(useAppStore.getState().toasts.map((t) => t.message)).toEqual([en.historyDamaged]);
});

it("keeps nothing without a connected model", async () => {
  await begin(false);
  const s = useAppStore.getState();
  const id = s.createConversation();
  s.insertMessage(id, "user", "q");
  s.deleteConversation(id);
  s.clearAllConversations();
  expect(calls).toEqual([]);
});

it("writes conversations begun before a model was connected whole once one is, and lists the saved ones", async () => {
  await begin(false);
  saved = [{ id: "kept", title: "From an earlier run", createdAt: 1, updatedAt: 2, messageCount: 3 }];
  const s = useAppStore.getState();
  const early = s.createConversation();
  s.insertMessage(early, "user", "before");
  s.insertMessage(early, "assistant", "a reply before");
  const other = s.createConversation();
  s.insertMessage(other, "user", "another");
  s.createConversation(); // empty: nothing to keep
  expect(calls).toEqual([]);

  await connectAndRemember(CONNECTED.baseUrl, CONNECTED.model);
  const written = () =>
    calls
      .filter((c) => c.command === "history.saveMessage")
      .map((c) => [c.args!.conversationId, c.args!.index, (c.args!.message as { content: string }).content, c.args!.truncate]);
  // The newest first, as the workspace lists them.
  expect(written()).toEqual([
    [other, 0, "another", true],
    [early, 0, "before", false],
    [early, 1, "a reply before", true],
  ]);
  await vi.waitFor(() => expect(useAppStore.getState().conversations.map((c) => c.id)).toContain("kept"));
  expect(calls.filter((c) => c.command === "history.list")).toHaveLength(1);

  // From then on, each change once; after a disconnection, the conversation is written whole again.
  calls = [];
  s.insertMessage(early, "user", "after");
  expect(saves()).toEqual([[2, "user", "after", false]]);
  await disconnectAndForget();
  s.insertMessage(early, "assistant", "while disconnected");
  calls = [];
  await connectAndRemember(CONNECTED.baseUrl, CONNECTED.model);
  expect(written().filter(([id]) => id === early).map(([, index, content]) => [index, content])).toEqual([
    [0, "before"],
    [1, "a reply before"],
    [2, "after"],
    [3, "while disconnected"],
  ]);
  expect(calls.some((c) => c.command === "history.list" || c.args?.conversationId === "kept")).toBe(false);
});

describe("the saved list", () => {
  const heads = (count: number) =>
    Array.from({ length: count }, (_, i) => ({ id: `c${i}`, title: `T${i}`, createdAt: 1, updatedAt: 10_000 - i, messageCount: 2 }));

  it("comes as a first page, then the rest from where it ended, in order", async () => {
    saved = heads(FIRST_LISTED + 5);
    const asked: unknown[] = [];
    onList = (args) => asked.push(args);
    await begin(true);
    await vi.waitFor(() => expect(useAppStore.getState().conversations).toHaveLength(FIRST_LISTED + 5));
    expect(useAppStore.getState().conversations.map((c) => c.id)).toEqual(saved.map((h) => h.id));
    const last = saved[FIRST_LISTED - 1];
    expect(asked).toEqual([{ limit: FIRST_LISTED }, { after: { updatedAt: last.updatedAt, id: last.id } }]);
  });

  it("is not added to after Clear All", async () => {
    saved = heads(FIRST_LISTED + 5);
    let cleared = false;
    onList = (args) => {
      if (!args?.after) return;
      useAppStore.getState().clearAllConversations();
      cleared = true;
    };
    await begin(true);
    await vi.waitFor(() => expect(cleared).toBe(true));
    await answered();
    expect(useAppStore.getState().conversations).toEqual([]);
  });
});
