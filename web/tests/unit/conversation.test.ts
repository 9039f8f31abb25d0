// The conversation view's rules: greeting, attachment sizes, the scroll-to-bottom button, send and stop.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { formatFileSize } from "@/lib/fileSize";
import { greetingKey } from "@/lib/greeting";
import { SEND_REPLY, sendMessage, stopGeneration } from "@/lib/replyFlow";
import { offersScrollToBottom } from "@/hooks/useAutoScroll";
import { STREAM_TICK_MS, useAppStore } from "@/store";

const state = () => useAppStore.getState();
const messagesOf = (id: string) => state().conversations.find((c) => c.id === id)!.messages;

describe("greeting by the hour", () => {
  it.each([
    [0, "goodMorning"],
    [11, "goodMorning"],
    [12, "goodAfternoon"],
    [17, "goodAfternoon"],
    [18, "goodEvening"],
    [23, "goodEvening"],
  ])("at %i o'clock: %s", (hour, key) => expect(greetingKey(hour)).toBe(key));
});

describe("attachment size text", () => {
  it.each([
    [0, "0 B"],
    [512, "512 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1048575, "1024.0 KB"],
    [1048576, "1.0 MB"],
    [3145728, "3.0 MB"],
  ])("%i bytes: %s", (bytes, text) => expect(formatFileSize(bytes)).toBe(text));
});

describe("scroll-to-bottom rule", () => {
  const at = (distance: number) => ({ scrollHeight: 1000 + distance, scrollTop: 500, clientHeight: 500 });
  it.each([
    [99, 4, false],
    [100, 4, true],
    [100, 3, false],
    [5000, 3, false],
    [0, 100, false],
  ])("%i px from the bottom with %i messages: %s", (distance, count, shown) =>
    expect(offersScrollToBottom(at(distance), count)).toBe(shown),
  );
});

describe("send and stop", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    useAppStore.setState(useAppStore.getInitialState(), true);
    delete globalThis.__streamInterval;
  });
  afterEach(() => {
    vi.clearAllTimers();
    vi.useRealTimers();
  });

  it("a send with no conversation creates one, titled after the text, with the reply at once", () => {
    sendMessage("Help me write a Python script for data analysis");
    const [conversation] = state().conversations;
    expect(state().activeConversationId).toBe(conversation.id);
    expect(conversation.title).toBe("Help me write a Python script for data a...");
    expect(conversation.messages.map((m) => [m.role, m.content, m.isStreaming])).toEqual([
      ["user", "Help me write a Python script for data analysis", false],
      ["assistant", SEND_REPLY, false],
    ]);
    expect(state().isTyping).toBe(false);
  });

  it("a send goes into the active conversation; empty text (files only) adds an empty message", () => {
    const other = state().createConversation();
    const active = state().createConversation();
    sendMessage("first");
    sendMessage("");
    expect(messagesOf(active).map((m) => m.content)).toEqual(["first", SEND_REPLY, "", SEND_REPLY]);
    expect(messagesOf(other)).toEqual([]);
    expect(state().conversations).toHaveLength(2);
  });

  it("stop ends the reply started last between two ticks and keeps what it showed", () => {
    const id = state().createConversation();
    state().streamAIResponse(id, "x".repeat(200));
    vi.advanceTimersByTime(STREAM_TICK_MS * 3);
    const shown = messagesOf(id)[0].content;
    expect(shown.length).toBeGreaterThanOrEqual(6);

    stopGeneration();
    expect("__streamInterval" in globalThis).toBe(false);
    expect(state().isTyping).toBe(false);
    expect(messagesOf(id)[0]).toMatchObject({ content: shown, isStreaming: false });
    vi.advanceTimersByTime(STREAM_TICK_MS * 10);
    expect(messagesOf(id)[0].content).toBe(shown);
  });

  it("stop with nothing streaming only clears the typing state", () => {
    const id = state().createConversation();
    sendMessage("hi");
    state().setIsTyping(true);
    const before = state().conversations;
    stopGeneration();
    expect(state().isTyping).toBe(false);
    expect(state().conversations).toBe(before);
    expect(messagesOf(id)).toHaveLength(2);
  });
});
