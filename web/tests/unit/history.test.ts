// What the workspace keeps in connected mode, as the host's file ends up holding it: each store
// action's operations, a streaming reply as appends and one finish, long texts in pieces, what
// saving keeps when it begins, deletes and clears whatever the connection, failures retried and
// mended without loss, writing stopped by damage, and the saved list and messages coming back.
import { afterEach, describe, expect, it, vi } from "vitest";
import { connectAndRemember, disconnectAndForget, refreshModelConnection } from "@/lib/connection";
import { FIRST_LISTED, FLUSH_MS, historyWritten, startHistory } from "@/lib/history";
import { PIECE_CHARS } from "@/lib/history/codec";
import { LIMITS } from "@/lib/limits";
import { historyTrouble, resetHistoryTrouble } from "@/lib/history/status";
import { exportSavedHistory } from "@/lib/historyControl";
import { startModelReply } from "@/lib/modelReply";
import { sendMessage } from "@/lib/replyFlow";
import { ar, en } from "@/i18n/translations";
import { useAppStore, type Conversation } from "@/store";
import { CONNECTED, HistoryHost, type Call } from "./support/historyHost";

let host: HistoryHost;
let stop: () => void = () => undefined;

async function begin(connected: boolean, prepare?: (host: HistoryHost) => void): Promise<void> {
  host = new HistoryHost(connected);
  prepare?.(host);
  (globalThis as { window?: unknown }).window = { __HOST_BRIDGE__: host.bridge() };
  if (connected) await connectAndRemember(CONNECTED.baseUrl, CONNECTED.model);
  else await disconnectAndForget();
  useAppStore.setState({ isAuthenticated: true, conversations: [], activeConversationId: null, saveHistory: true, toasts: [], language: "en" });
  const known = refreshModelConnection();
  stop = startHistory(known);
  await known;
  await written();
  host.calls = [];
}

/** Until every operation asked for is acknowledged, and what they set off has settled. */
async function written(): Promise<void> {
  for (let i = 0; i < 3; i++) {
    if (vi.isFakeTimers()) await vi.runAllTimersAsync();
    await historyWritten();
    await new Promise((resolve) => (vi.isFakeTimers() ? resolve(undefined) : setTimeout(resolve, 0)));
  }
}

/** The store's conversation as the file should hold it: [role, content, state] per message. */
function inMemory(id: string): [string, string, string][] {
  const c = useAppStore.getState().conversations.find((x) => x.id === id)!;
  return c.messages.map((m) => [m.role, m.content, m.state ?? "complete"]);
}

/** A question in a new conversation and the model's reply to it started: the reply's id and the host's callback for it. */
async function modelReplyStarted() {
  const s = useAppStore.getState();
  const id = s.createConversation();
  s.insertMessage(id, "user", "q");
  const reply = startModelReply(id)!;
  await new Promise((resolve) => setTimeout(resolve, 0));
  const callback = host.callbacks.at(-1)!;
  const emit = (event: Record<string, unknown>) => callback({ id: reply, ...event });
  return { id, reply, emit };
}

/** Connected, with fake timers: a question and a reply that has begun to stream. */
async function streamingReply() {
  vi.useFakeTimers();
  await begin(true);
  const s = useAppStore.getState();
  const id = s.createConversation();
  s.insertMessage(id, "user", "q");
  const reply = s.insertMessage(id, "assistant", "", { isStreaming: true, state: "streaming" });
  return { s, id, reply };
}

const commands = (calls: Call[]) => calls.map((c) => c.command.replace("history.", ""));

afterEach(async () => {
  // What a failing test left retrying is let through, so that the next one starts clean.
  host.intercept = null;
  if (vi.isFakeTimers()) await vi.runAllTimersAsync();
  stop();
  vi.useRealTimers();
  resetHistoryTrouble();
  delete (globalThis as { window?: unknown }).window;
});

describe("connected, saving on", () => {
  it("says what each action did, and the file holds what the workspace shows", async () => {
    await begin(true);
    const s = useAppStore.getState();
    const id = s.createConversation();
    expect(host.calls).toEqual([]); // an empty conversation is not kept
    const first = s.insertMessage(id, "user", "سؤال 🌴");
    const reply = s.insertMessage(id, "assistant", "answer", { modelReply: { model: "echo", completionTokens: 3 } });
    s.insertMessage(id, "user", "three");
    s.renameConversation(id, "renamed");
    s.setMessageDetails(id, reply, { feedback: "up" });
    await written();
    expect(commands(host.writes())).toEqual(["createConversation", "addMessage", "addMessage", "addMessage", "rename", "updateDetails"]);
    expect(host.file!.get(id)).toMatchObject({ title: "renamed" });
    expect(host.file!.get(id)!.messages[1].details).toEqual({ feedback: "up", modelReply: { model: "echo", completionTokens: 3 } });
    s.setMessageDetails(id, reply, { feedback: undefined });
    await written();
    expect(host.file!.get(id)!.messages[1].details).toEqual({ modelReply: { model: "echo", completionTokens: 3 } });

    host.calls = [];
    s.rewindConversation(id, reply); // regenerate: the reply and what followed go
    s.insertMessage(id, "assistant", "two again");
    s.rewindConversation(id, first, "one, edited"); // an edit keeps the message with its new text
    await written();
    expect(commands(host.writes())).toEqual(["truncate", "addMessage", "truncate"]);
    expect(host.held(id)).toEqual(inMemory(id));
    expect(host.held(id)).toEqual([["user", "one, edited", "complete"]]);
  });

  it("saves a streaming reply as appends at most once a second and one finish with the tail", async () => {
    const { s, id, reply } = await streamingReply();
    let text = "";
    for (let i = 0; i < 30; i++) {
      text += `${i} مرحبا `;
      s.setReplyText(id, reply, text, "thinking ".repeat(i + 1));
      await vi.advanceTimersByTimeAsync(100); // 3 s of frames
    }
    expect(host.held(id)![1][2]).toBe("streaming");
    s.finishReply(id, reply, { content: `${text}end`, reasoning: "thinking ".repeat(30), state: "complete", modelReply: { model: "echo" } });
    await vi.advanceTimersByTimeAsync(0);
    await written();
    const appends = host.calls.filter((c) => c.command === "history.appendText");
    expect(appends.length).toBeLessThanOrEqual(2 * Math.ceil(3000 / FLUSH_MS));
    // Every character crossed the bridge once: appended, then the tail with the finish.
    const finish = host.calls.find((c) => c.command === "history.finishMessage")!;
    const sent = appends.filter((c) => c.args.field === "content").reduce((n, c) => n + (c.args.text as string).length, 0);
    expect(sent + ((finish.args.content as { text: string } | undefined)?.text.length ?? 0)).toBe(`${text}end`.length);
    expect(finish.args).toMatchObject({ state: "complete", details: { modelReply: { model: "echo" } } });
    expect(host.held(id)).toEqual(inMemory(id));
    expect(host.file!.get(id)!.messages[1].reasoning).toBe("thinking ".repeat(30));
    // Nothing is left to fire after the end.
    const count = host.calls.length;
    await vi.advanceTimersByTimeAsync(5 * FLUSH_MS);
    expect(host.calls.length).toBe(count);
  });

  it("sends a long text in pieces that each fit one bridge message, never between the halves of a pair", async () => {
    await begin(true);
    const s = useAppStore.getState();
    const id = s.createConversation();
    s.insertMessage(id, "user", "q");
    const long = `${"ب".repeat(PIECE_CHARS - 1)}🌴${"x".repeat(PIECE_CHARS + 10)}`;
    s.insertMessage(id, "assistant", long, { reasoning: "r".repeat(PIECE_CHARS) });
    await written();
    const texts = host.calls.flatMap((c) => {
      const message = c.args.message as { content: string; reasoning?: string } | undefined;
      return message ? [message.content, message.reasoning ?? ""] : c.args.text ? [c.args.text as string] : [];
    });
    expect(texts.reduce((n, t) => n + t.length, 0)).toBeLessThanOrEqual(long.length + PIECE_CHARS + 1);
    for (const t of texts) {
      expect(t.length).toBeLessThanOrEqual(PIECE_CHARS);
      expect(/[\uD800-\uDBFF]$/.test(t)).toBe(false);
    }
    expect(host.file!.get(id)!.messages[1]).toMatchObject({ content: long, reasoning: "r".repeat(PIECE_CHARS) });
  });

  it("saves a message with the most files one message carries in operations that each fit one bridge message", async () => {
    await begin(true);
    const s = useAppStore.getState();
    const id = s.createConversation();
    // Quotes and line ends take two bytes each once escaped as JSON.
    const text = '"\n'.repeat(LIMITS.attachedFilesBytes / 4);
    const attachments = [0, 1].map((i) => ({ name: `f${i}.txt`, size: LIMITS.attachedFilesBytes / 2, text }));
    const typed = "س".repeat(PIECE_CHARS);
    s.insertMessage(id, "user", typed, { attachments });
    await written();
    const bytes = (c: Call) => new TextEncoder().encode(JSON.stringify({ cmd: c.command, args: c.args })).byteLength;
    for (const c of host.calls) expect(bytes(c), c.command).toBeLessThan(LIMITS.bridgeMessageBytes);
    expect(host.file!.get(id)!.messages[0]).toMatchObject({ content: typed, details: { attachments } });
  });

  it("keeps the state a reply of the model ended with: cut off, filtered, failed, or at the size a message is held to", async () => {
    await begin(true);
    const mib = "ق".repeat(512 * 1024); // 1 MiB of UTF-8
    const cases = [
      { name: "length", events: [{ type: "text", text: "partial" }, { type: "finish", reason: "length" }], outcome: "completed", state: "length" },
      { name: "filtered", events: [{ type: "text", text: "partial" }, { type: "finish", reason: "content_filter" }], outcome: "completed", state: "filtered" },
      { name: "complete", events: [{ type: "text", text: "partial" }, { type: "finish", reason: "stop" }], outcome: "completed", state: "complete" },
      { name: "failed", events: [{ type: "text", text: "partial" }], outcome: "error", state: "failed" },
      { name: "too long", events: Array.from({ length: 5 }, () => ({ type: "text", text: mib })), outcome: "completed", state: "length" },
    ];
    for (const { name, events, outcome, state } of cases) {
      const { id, emit } = await modelReplyStarted();
      for (const event of events) emit(event);
      emit({ type: "end", model: "echo", outcome });
      await written();
      expect(inMemory(id)[1][2], name).toBe(state);
      expect(host.held(id), name).toEqual(inMemory(id));
    }
    const cut = useAppStore.getState().conversations[0].messages[1].content;
    expect(new TextEncoder().encode(cut).byteLength).toBe(LIMITS.messageBytes);
  });

  it("shows a wait the server asked for until text comes, and saves nothing of it", async () => {
    await begin(true);
    const { id, reply, emit } = await modelReplyStarted();
    const waiting = () => useAppStore.getState().pendingReplies[reply]?.waitSeconds;
    emit({ type: "wait", seconds: 7 });
    await written();
    expect(waiting()).toBe(7);
    emit({ type: "text", text: "hello" });
    expect(waiting()).toBeUndefined();
    expect(reply in useAppStore.getState().pendingReplies).toBe(true);
    emit({ type: "end", model: "echo", outcome: "completed" });
    await written();
    expect(host.held(id)).toEqual([["user", "q", "complete"], ["assistant", "hello", "complete"]]);
    expect(JSON.stringify(host.calls)).not.toMatch(/wait/i);
  });
});

it("exports from the host once what is on its way to the file has arrived", async () => {
  await begin(true);
  useAppStore.setState({ notifications: false });
  const held: (() => void)[] = [];
  host.intercept = (call) => {
    if (call.command === "history.export") return { ok: true, file: "nakhlora-conversations.json", folder: "/home/u/Downloads" };
    if (call.command === "history.addMessage") return new Promise((resolve) => held.push(() => resolve({ ok: true })));
    return undefined;
  };
  const s = useAppStore.getState();
  const id = s.createConversation();
  s.insertMessage(id, "user", "q");
  s.insertMessage(id, "assistant", "a");
  const exported = exportSavedHistory();
  for (let i = 0; i < 2; i++) {
    await vi.waitFor(() => expect(held).toHaveLength(1));
    expect(host.calls.at(-1)!.command).toBe("history.addMessage"); // the export waits
    held.shift()!();
  }
  await exported;
  expect(commands(host.calls)).toEqual(["createConversation", "addMessage", "addMessage", "export"]);
});

describe("deletes and clears", () => {
  it.each([
    ["connected", true],
    ["disconnected", false],
  ])("go to the host %s, while nothing else does without a model", async (_name, connected) => {
    await begin(connected, (h) => {
      h.file = new Map([["old", { id: "old", title: "From before", createdAt: 1, updatedAt: 2, messages: [] }]]);
    });
    const s = useAppStore.getState();
    const id = s.createConversation();
    s.insertMessage(id, "user", "q");
    s.deleteConversation("old");
    s.deleteConversation(id);
    s.clearAllConversations(); // the list is empty: the file is cleared all the same
    await written();
    expect(commands(host.writes())).toEqual([...(connected ? ["createConversation", "addMessage"] : []), "delete", "delete", "clear"]);
    expect(host.file!.size).toBe(0);
  });

  it("deleting the one conversation on screen while the saved list failed clears nothing else", async () => {
    await begin(true, (h) => {
      h.file = new Map([["kept", { id: "kept", title: "Kept", createdAt: 1, updatedAt: 2, messages: [] }]]);
      h.intercept = (call) => (call.command === "history.list" ? { ok: false, error: { kind: "failed", message: "disk I/O error" } } : undefined);
    });
    const s = useAppStore.getState();
    const id = s.createConversation();
    s.insertMessage(id, "user", "q");
    s.deleteConversation(id);
    await written();
    expect(commands(host.writes())).toEqual(["createConversation", "addMessage", "delete"]);
    expect([...host.file!.keys()]).toEqual(["kept"]);
  });
});

describe("when saving begins", () => {
  it("keeps the conversations in memory whole once a model is connected, and lists the saved ones", async () => {
    await begin(false, (h) => {
      h.file = new Map([["kept", { id: "kept", title: "From an earlier run", createdAt: 1, updatedAt: 2, messages: [] }]]);
    });
    const s = useAppStore.getState();
    const early = s.createConversation();
    s.insertMessage(early, "user", "before");
    s.insertMessage(early, "assistant", "a reply before");
    s.createConversation(); // empty: nothing to keep
    await written();
    expect(host.writes()).toEqual([]);

    await connectAndRemember(CONNECTED.baseUrl, CONNECTED.model);
    await written();
    expect(commands(host.writes())).toEqual(["createConversation", "addMessage", "addMessage", "retain"]);
    expect(host.held(early)).toEqual(inMemory(early));
    await vi.waitFor(() => expect(useAppStore.getState().conversations.map((c) => c.id)).toContain("kept"));
  });

  it("keeps a reply streaming while the switch went off and on: its text so far, then appends, then its end", async () => {
    const { s, id, reply } = await streamingReply();
    s.setReplyText(id, reply, "part");
    s.setSaveHistory(false);
    s.setReplyText(id, reply, "part, while off");
    await vi.advanceTimersByTimeAsync(2 * FLUSH_MS);
    s.insertMessage(id, "user", "not kept"); // would be; removed again below
    s.deleteMessage(id, useAppStore.getState().conversations[0].messages[2].id);
    expect(host.held(id)).toEqual([["user", "q", "complete"], ["assistant", "", "streaming"]]);

    s.setSaveHistory(true);
    s.setReplyText(id, reply, "part, while off, and on again");
    await vi.advanceTimersByTimeAsync(FLUSH_MS);
    s.finishReply(id, reply, { content: "part, while off, and on again.", state: "complete" });
    await vi.advanceTimersByTimeAsync(0);
    await written();
    expect(host.held(id)).toEqual([["user", "q", "complete"], ["assistant", "part, while off, and on again.", "complete"]]);
  });
});

describe("failures", () => {
  it("retries a busy or full disk with backoff, tells once, and loses nothing", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "Date"] });
    await begin(true);
    useAppStore.setState({ language: "ar" });
    let refusals = 0;
    host.intercept = (call) => (call.command === "history.addMessage" && refusals++ < 5 ? { ok: false, error: { kind: refusals < 3 ? "busy" : "full", message: "database or disk is full" } } : undefined);
    const s = useAppStore.getState();
    const id = s.createConversation();
    s.insertMessage(id, "user", "one");
    s.insertMessage(id, "assistant", "two");
    const told: string[] = [];
    useAppStore.subscribe((state, before) => state.toasts.length > before.toasts.length && told.push(state.toasts.at(-1)!.message));
    await vi.advanceTimersByTimeAsync(1400); // two busy answers: no word to the user
    expect(told).toEqual([]);
    await vi.advanceTimersByTimeAsync(100 + 2000 + 4000);
    expect(historyTrouble()?.phase).toBe("retrying"); // lasting: Settings → Data tells of it
    await vi.advanceTimersByTimeAsync(8000);
    await written();
    expect(told).toEqual([ar.historyFull]);
    expect(host.held(id)).toEqual(inMemory(id));
    expect(historyTrouble()).toBeNull();
  });

  it("mends an append the file lacks the message of, and one whose first try was written after all", async () => {
    const { s, id, reply } = await streamingReply();
    await vi.advanceTimersByTimeAsync(0);
    host.file!.delete(id); // gone from the file behind the page's back
    s.setReplyText(id, reply, "first");
    await vi.advanceTimersByTimeAsync(FLUSH_MS);
    await written();
    expect(host.held(id)).toEqual([["user", "q", "complete"], ["assistant", "first", "streaming"]]);

    // Written, but the answer lost: tried again, the host holds more than its offset.
    let lost = false;
    host.intercept = (call) => {
      if (call.command !== "history.appendText" || lost) return undefined;
      lost = true;
      const file = host.file!.get(id)!.messages[1];
      file.content += call.args.text as string;
      return { ok: false, error: { kind: "busy", message: "locked" } };
    };
    s.setReplyText(id, reply, "first, second");
    await vi.advanceTimersByTimeAsync(FLUSH_MS + 500);
    s.finishReply(id, reply, { content: "first, second.", state: "stopped" });
    await vi.advanceTimersByTimeAsync(0);
    await written();
    expect(host.held(id)).toEqual([["user", "q", "complete"], ["assistant", "first, second.", "stopped"]]);
  });

  it("stops writing once the host finds the file damaged, keeping what is queued", async () => {
    await begin(true);
    host.intercept = (call) => (call.command === "history.addMessage" ? { ok: false, error: { kind: "damaged", message: "database disk image is malformed" } } : undefined);
    const s = useAppStore.getState();
    const id = s.createConversation();
    s.insertMessage(id, "user", "one");
    s.insertMessage(id, "user", "two");
    s.renameConversation(id, "three");
    await written();
    expect(commands(host.calls)).toEqual(["createConversation", "addMessage"]);
    expect(historyTrouble()).toMatchObject({ phase: "stopped", error: { kind: "damaged" } });
    expect(useAppStore.getState().toasts.map((t) => t.message)).toContain(en.historyStoppedToast);
  });
});

describe("the saved conversations coming back", () => {
  const saved = (count: number, messages = 2) =>
    new Map(
      Array.from({ length: count }, (_, i) => [
        `c${i}`,
        {
          id: `c${i}`,
          title: `T${i}`,
          createdAt: 1,
          updatedAt: 100_000 - i,
          messages: Array.from({ length: messages }, (_, j) => ({ id: `m${i}-${j}`, role: j % 2 ? "assistant" : "user", content: `text ${j}`, reasoning: "", state: j === 1 ? "streaming" : "complete", details: {} })),
        },
      ]),
    );

  it("come as a first page, then the rest from where it ended, in order", async () => {
    await begin(true, (h) => (h.file = saved(FIRST_LISTED + 5)));
    await vi.waitFor(() => expect(useAppStore.getState().conversations).toHaveLength(FIRST_LISTED + 5));
    expect(useAppStore.getState().conversations.map((c) => c.id)).toEqual([...host.file!.keys()]);
  });

  it("are asked for again while another program holds the file, the user told once", async () => {
    vi.useFakeTimers();
    let refusals = 3;
    const told: string[] = [];
    const unsubscribe = useAppStore.subscribe((now, before) => told.push(...now.toasts.filter((t) => !before.toasts.includes(t)).map((t) => t.message)));
    await begin(true, (h) => {
      h.file = saved(3);
      h.intercept = (call) => (call.command === "history.list" && refusals-- > 0 ? { ok: false, error: { kind: "busy", message: "database is locked" } } : undefined);
    });
    await written();
    expect(useAppStore.getState().conversations.map((c) => c.id)).toEqual(["c0", "c1", "c2"]);
    unsubscribe();
    expect(told).toEqual([en.historyReadFailed]);
  });

  it("are not added to after Clear All", async () => {
    let cleared = false;
    await begin(true, (h) => {
      h.file = saved(FIRST_LISTED + 5);
      h.intercept = (call) => {
        if (call.command !== "history.list" || !call.args.after) return undefined;
        useAppStore.getState().clearAllConversations();
        cleared = true;
        return undefined;
      };
    });
    await vi.waitFor(() => expect(cleared).toBe(true));
    await written();
    expect(useAppStore.getState().conversations).toEqual([]);
  });

  it("take no message until the opened one's messages are in; a failed load is tried again on the next open", async () => {
    let failLoad = true;
    await begin(true, (h) => {
      h.file = saved(2);
      h.intercept = (call) => (call.command === "history.load" && failLoad ? { ok: false, error: { kind: "failed", message: "I/O" } } : undefined);
    });
    const conversation = (id: string): Conversation => useAppStore.getState().conversations.find((c) => c.id === id)!;
    await vi.waitFor(() => expect(conversation("c0")?.load).toBe("waiting"));
    useAppStore.getState().setActiveConversation("c0");
    await vi.waitFor(() => expect(conversation("c0").load).toBe("failed"));
    sendMessage("lost?");
    expect(conversation("c0").messages).toEqual([]);

    failLoad = false;
    useAppStore.getState().setActiveConversation("c1");
    useAppStore.getState().setActiveConversation("c0");
    await vi.waitFor(() => expect(conversation("c0").load).toBeUndefined());
    // A reply left streaming is shown as interrupted: its state is kept as stored.
    expect(conversation("c0").messages.map((m) => [m.content, m.state ?? "complete", m.isStreaming])).toEqual([
      ["text 0", "complete", false],
      ["text 1", "streaming", false],
    ]);
    await written();
    expect(host.writes()).toEqual([]); // what came from the file is not written back
  });

  it("tells the user when a damaged file was set aside at sign-in", async () => {
    await begin(true, (h) => {
      h.intercept = (call) =>
        call.command === "history.list" ? { ok: true, conversations: [], movedAside: "/home/u/.local/share/nakhlora-ai/history.sqlite3.damaged-20260101T000000Z" } : undefined;
    });
    await vi.waitFor(() => expect(useAppStore.getState().toasts.map((t) => t.message)).toEqual([en.historyDamaged]));
  });
});
