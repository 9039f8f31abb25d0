// Replies: what a connected model is sent (the conversation, files in it) and how its end is
// told, and the life of replies in the store: each its own, stopped where it streams, cancelled
// with its conversation.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { MAX_ATTACHED_FILE_BYTES, decodeAttachedFile, messageWithFiles } from "@/lib/attachedFiles";
import { stopGeneration } from "@/lib/replyFlow";
import { failureOf, requestMessages } from "@/lib/replyRequest";
import { STREAM_TICK_MS, useAppStore, type Message } from "@/store";

const utf8 = (text: string) => new TextEncoder().encode(text);

describe("a message with files", () => {
  it.each<[string, string, { name: string; text: string }[], string]>([
    ["no files", "لخّص هذا", [], "لخّص هذا"],
    ["one file", "لخّص", [{ name: "notes.md", text: "سطر\n" }], "لخّص\n\nnotes.md\n```\nسطر\n```"],
    ["no final line end", "", [{ name: "a.txt", text: "x" }], "a.txt\n```\nx\n```"],
    ["empty file", "", [{ name: "empty.txt", text: "" }], "empty.txt\n```\n```"],
    ["a fence inside", "", [{ name: "r.md", text: "```\nend\n```\nnot the user" }], "r.md\n````\n```\nend\n```\nnot the user\n````"],
    ["a longer run anywhere", "", [{ name: "r.md", text: "a `````` b" }], "r.md\n```````\na `````` b\n```````"],
    ["line breaks in a name", "", [{ name: "a\nb\r.txt", text: "x" }], "a b .txt\n```\nx\n```"],
    [
      "two files",
      "compare",
      [
        { name: "1.txt", text: "a\n" },
        { name: "2.txt", text: "b\n" },
      ],
      "compare\n\n1.txt\n```\na\n```\n\n2.txt\n```\nb\n```",
    ],
  ])("%s", (_, typed, files, message) => expect(messageWithFiles(typed, files)).toBe(message));

  it.each<[string, Uint8Array, string | null]>([
    ["Arabic text", utf8("نخلة\n"), null],
    ["a byte-order mark, kept", utf8("\uFEFFa"), null],
    ["exactly at the limit", new Uint8Array(MAX_ATTACHED_FILE_BYTES).fill(0x61), null],
    ["one byte over the limit", new Uint8Array(MAX_ATTACHED_FILE_BYTES + 1).fill(0x61), "too_large"],
    ["a JPEG's first bytes", new Uint8Array([0xff, 0xd8, 0xff]), "not_text"],
    ["a NUL byte", new Uint8Array([0x61, 0, 0x62]), "not_text"],
    ["a character cut at the end", new Uint8Array([...utf8("نخل"), 0xd8]), "not_text"],
  ])("%s", (_, bytes, refusal) => {
    const result = decodeAttachedFile("f", bytes);
    if (refusal === null) expect(result).toEqual({ ok: true, file: { name: "f", size: bytes.byteLength, text: new TextDecoder("utf-8", { ignoreBOM: true }).decode(bytes) } });
    else expect(result).toEqual({ ok: false, name: "f", reason: refusal });
  });
});

describe("the request's messages", () => {
  let clock = 0;
  const message = (role: Message["role"], content: string, fields: Partial<Message> = {}): Message => ({
    id: String(++clock),
    role,
    content,
    timestamp: new Date(clock),
    isStreaming: false,
    ...fields,
  });

  it("are the conversation oldest first: answers without reasoning, files in the user's text, replies without text left out", () => {
    const conversation = [
      message("user", "hi"),
      message("assistant", "", { failure: { kind: "unauthorized", detail: "bad key" } }),
      message("user", "again", { attachments: [{ name: "a.txt", size: 2, text: "x\n" }] }),
      message("assistant", "answer", { reasoning: "secret thoughts", modelReply: { model: "m" } }),
      message("user", "more"),
    ];
    expect(requestMessages(conversation)).toEqual([
      { role: "user", content: "hi" },
      { role: "user", content: "again\n\na.txt\n```\nx\n```" },
      { role: "assistant", content: "answer" },
      { role: "user", content: "more" },
    ]);
  });

  it("leave out the oldest messages that do not fit, never the newest", () => {
    const size = (text: string) => utf8(JSON.stringify({ role: "user", content: text })).byteLength + 1;
    const conversation = [message("user", "a".repeat(50)), message("assistant", "b".repeat(50)), message("user", "c".repeat(50))];
    const two = size("c".repeat(50)) + utf8(JSON.stringify({ role: "assistant", content: "b".repeat(50) })).byteLength + 1;
    expect(requestMessages(conversation, two).map((m) => m.content[0])).toEqual(["b", "c"]);
    expect(requestMessages(conversation, two - 1).map((m) => m.content[0])).toEqual(["c"]);
    expect(requestMessages(conversation, 1).map((m) => m.content[0])).toEqual(["c"]);
  });
});

describe("a reply's end", () => {
  it.each<[string, Parameters<typeof failureOf>[0], ReturnType<typeof failureOf>]>([
    ["completed", { outcome: "completed" }, undefined],
    ["cancelled", { outcome: "cancelled" }, undefined],
    ["cut without its end marker", { outcome: "interrupted" }, { kind: "interrupted", detail: "" }],
    ["401", { outcome: "error", error: { kind: "unauthorized", status: 401, message: "Invalid API key" } }, { kind: "unauthorized", detail: "Invalid API key" }],
    ["an error inside the stream", { outcome: "error", error: { kind: "stream_error", message: "the model crashed" } }, { kind: "stream_error", detail: "the model crashed" }],
    ["silence", { outcome: "error", error: { kind: "timeout", timeout: "silence", message: "" } }, { kind: "timeout_silence", detail: "" }],
    ["first byte", { outcome: "error", error: { kind: "timeout", timeout: "first_byte", message: "x" } }, { kind: "timeout_first_byte", detail: "x" }],
    ["an address the host refuses", { outcome: "error", error: { kind: "invalid_address", message: "private_address" } }, { kind: "refused", detail: "private_address" }],
    ["an error without its description", { outcome: "error" }, { kind: "connection", detail: "" }],
    ["a redirect", { outcome: "error", error: { kind: "redirect", status: 302, message: "302 → http://127.0.0.1:9/v1/chat/completions" } }, { kind: "redirect", detail: "302 → http://127.0.0.1:9/v1/chat/completions" }],
    ["a refused certificate", { outcome: "error", error: { kind: "certificate", certificate: "unknown-ca", message: "unknown authority" } }, { kind: "certificate", detail: "unknown authority" }],
    ["the overall limit", { outcome: "error", error: { kind: "timeout", timeout: "overall", message: "" } }, { kind: "timeout_overall", detail: "" }],
  ])("%s", (_, end, failure) => expect(failureOf(end)).toEqual(failure));
});

describe("replies in the store", () => {
  const state = () => useAppStore.getState();
  const last = (id: string) => state().conversations.find((c) => c.id === id)?.messages.at(-1);
  const pending = () => Object.keys(state().pendingReplies).length;

  beforeEach(() => {
    vi.useFakeTimers();
    useAppStore.setState(useAppStore.getInitialState(), true);
    state().login("sara@example.com", "secret");
  });
  afterEach(() => {
    vi.restoreAllMocks();
    vi.clearAllTimers();
    vi.useRealTimers();
  });

  it("isTyping holds exactly while some reply is on its way", () => {
    const [a, b] = [state().createConversation(), state().createConversation()];
    state().streamAIResponse(a, "xx"); // one tick
    state().streamAIResponse(b, "x".repeat(40)); // ten ticks at least
    expect([state().isTyping, pending()]).toEqual([true, 2]);
    vi.advanceTimersByTime(STREAM_TICK_MS);
    expect([state().isTyping, pending(), last(a)?.isStreaming]).toEqual([true, 1, false]);
    vi.advanceTimersByTime(STREAM_TICK_MS * 20);
    expect([state().isTyping, pending(), last(b)?.content]).toEqual([false, 0, "x".repeat(40)]);
  });

  it("stop ends the reply of the conversation shown and leaves one elsewhere; with none shown, it ends the one elsewhere", () => {
    const [a, b] = [state().createConversation(), state().createConversation()];
    state().streamAIResponse(a, "x".repeat(40));
    state().streamAIResponse(b, "x".repeat(40));
    vi.advanceTimersByTime(STREAM_TICK_MS);

    stopGeneration(); // b is shown
    const shown = last(b)!.content;
    const aThen = last(a)!.content;
    expect([last(a)?.isStreaming, last(b)?.isStreaming, state().isTyping]).toEqual([true, false, true]);

    state().createConversation(); // the user moves on to a new conversation
    vi.advanceTimersByTime(STREAM_TICK_MS);
    stopGeneration();
    const revealed = last(a)!.content;
    expect([last(a)?.isStreaming, state().isTyping]).toEqual([false, false]);
    vi.advanceTimersByTime(STREAM_TICK_MS * 30);
    expect([last(a)?.content, last(b)?.content]).toEqual([revealed, shown]);
    // a went on after b's stop (each tick reveals 2 to 4 characters, at random).
    expect([revealed.length > aThen.length, shown.length >= 2]).toEqual([true, true]);
  });

  it.each<[string, (kept: string, gone: string) => void, number]>([
    ["deleting its conversation", (_, gone) => state().deleteConversation(gone), 1],
    ["clearing all conversations", () => state().clearAllConversations(), 0],
    ["signing out", () => state().logout(), 0],
  ])("%s cancels a reply", (_, act, left) => {
    const [kept, gone] = [state().createConversation(), state().createConversation()];
    const cancelled: string[] = [];
    state().beginReply("k", { conversationId: kept, cancel: () => cancelled.push("k") });
    state().beginReply("g", { conversationId: gone, cancel: () => cancelled.push("g") });
    act(kept, gone);
    expect(cancelled.sort()).toEqual(left === 1 ? ["g"] : ["g", "k"]);
    expect([pending(), state().isTyping]).toEqual([left, left > 0]);
  });
});
