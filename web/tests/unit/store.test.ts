import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  REGENERATED_REPLY,
  STREAM_TICK_MS,
  TOAST_LIFETIME_MS,
  useAppStore,
  type AppState,
  type Message,
} from "@/store";

const NOW = new Date("2026-01-05T09:30:00.000Z");
const ID = /^\d{13}-[0-9a-z]{1,7}$/;

const state = () => useAppStore.getState();
const conversation = (id: string) => state().conversations.find((c) => c.id === id)!;

/** Creates n conversations; returns their ids oldest first (the store lists them newest first). */
function createConversations(n: number): string[] {
  return Array.from({ length: n }, () => state().createConversation());
}

/** A conversation holding the given user/assistant texts in turn, one millisecond apart. */
function conversationWith(...texts: string[]): string {
  const id = state().createConversation();
  texts.forEach((text, i) => {
    vi.advanceTimersByTime(1);
    state().addMessage(id, i % 2 === 0 ? "user" : "assistant", text);
  });
  return id;
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  useAppStore.setState(useAppStore.getInitialState(), true);
  delete globalThis.__streamInterval;
});

afterEach(() => {
  vi.restoreAllMocks();
  vi.clearAllTimers();
  vi.useRealTimers();
});

describe("defaults", () => {
  it("starts signed out, dark, English, medium, with nothing in it", () => {
    expect(state()).toMatchObject({
      isAuthenticated: false,
      user: null,
      conversations: [],
      activeConversationId: null,
      isSidebarOpen: true,
      isSettingsOpen: false,
      theme: "dark",
      language: "en",
      isTyping: false,
      toasts: [],
      showScrollToBottom: false,
      fontSize: "medium",
      aiModel: "nakhlora",
      apiKey: "",
      saveHistory: true,
      shareData: false,
      notifications: true,
    });
  });
});

describe("account", () => {
  it.each([
    ["empty e-mail", () => state().login("", "123456")],
    ["5-character password", () => state().login("sara@example.com", "12345")],
    ["signup without a name", () => state().signup("", "sara@example.com", "123456")],
    ["signup without an e-mail", () => state().signup("Sara", "", "123456")],
    ["signup with a 5-character password", () => state().signup("Sara", "s@x.io", "12345")],
  ])("refuses %s and changes nothing", (_, attempt) => {
    const before = state();
    expect(attempt()).toBe(false);
    expect(state()).toBe(before);
  });

  it.each([
    ["sara@example.com", "sara"],
    ["no-at-sign", "no-at-sign"],
    [" a@b@c ", " a"],
  ])("login %j signs in a free user named %j", (email, name) => {
    expect(state().login(email, "123456")).toBe(true);
    expect(state().isAuthenticated).toBe(true);
    expect(state().user).toEqual({ id: expect.stringMatching(ID), name, email, plan: "free" });
  });

  it("signup keeps the given name and e-mail and never stores the password", () => {
    expect(state().signup("Sara Ali", "sara@example.com", "secret1")).toBe(true);
    expect(state().user).toEqual({
      id: expect.stringMatching(ID),
      name: "Sara Ali",
      email: "sara@example.com",
      plan: "free",
    });
    expect(JSON.stringify(state())).not.toContain("secret1");
  });

  it("logout empties the conversations and closes the settings panel, but keeps every preference", () => {
    state().login("sara@example.com", "123456");
    createConversations(2);
    const s = state();
    s.setTheme("light");
    s.setLanguage("ar");
    s.setFontSize("large");
    s.toggleSettings();
    s.toggleSidebar();
    s.setApiKey("k");
    s.setAIModel("m");
    s.setShareData(true);
    s.setShowScrollToBottom(true);
    const before = state();

    state().logout();

    const { isAuthenticated, user, conversations, activeConversationId, isSettingsOpen, ...kept } = state();
    expect({ isAuthenticated, user, conversations, activeConversationId, isSettingsOpen }).toEqual({
      isAuthenticated: false,
      user: null,
      conversations: [],
      activeConversationId: null,
      isSettingsOpen: false,
    });
    for (const [key, value] of Object.entries(kept)) {
      expect(value, key).toBe(before[key as keyof AppState]);
    }
  });

  it("updateProfile lays fields over a copy of the user, and does nothing when signed out", () => {
    state().updateProfile({ name: "Nobody" });
    expect(state().user).toBeNull();

    state().login("sara@example.com", "123456");
    const before = state().user!;
    state().updateProfile({ name: "Sara", plan: "pro", id: "x" });
    expect(state().user).toEqual({ id: "x", name: "Sara", email: "sara@example.com", plan: "pro" });
    expect(before.name).toBe("sara");
  });
});

describe("conversations", () => {
  it("puts a new conversation first and makes it active", () => {
    const [first, second] = createConversations(2);
    expect(state().conversations.map((c) => c.id)).toEqual([second, first]);
    expect(state().activeConversationId).toBe(second);
    expect(conversation(second)).toEqual({
      id: expect.stringMatching(ID),
      title: "New Chat",
      messages: [],
      createdAt: NOW,
      updatedAt: NOW,
    });
  });

  it.each([
    // [description, index deleted (oldest first), index active before, expected active after]
    ["the active third of five: the newest remaining takes over", 2, 2, 4],
    ["the active newest of five: the next newest takes over", 4, 4, 3],
    ["one that is not active: the active one stays", 0, 3, 3],
  ])("deleting %s", (_, deleted, active, expected) => {
    const ids = createConversations(5);
    state().setActiveConversation(ids[active]);
    state().deleteConversation(ids[deleted]);
    expect(state().conversations.map((c) => c.id)).toEqual(
      ids.filter((id) => id !== ids[deleted]).reverse(),
    );
    expect(state().activeConversationId).toBe(ids[expected]);
    expect(state().toasts).toEqual([
      { id: expect.stringMatching(ID), type: "info", message: "Conversation deleted" },
    ]);
  });

  it("deleting the last conversation leaves none active", () => {
    const [only] = createConversations(1);
    state().deleteConversation(only);
    expect(state().activeConversationId).toBeNull();
    expect(state().conversations).toEqual([]);
  });

  it("deleting an unknown id keeps the list as it was but still shows the toast", () => {
    createConversations(2);
    const before = state().conversations;
    state().deleteConversation("missing");
    expect(state().conversations).toBe(before);
    expect(state().toasts.map((t) => t.message)).toEqual(["Conversation deleted"]);
  });

  it("renames to the exact text and touches updatedAt; unknown ids change nothing", () => {
    const [id] = createConversations(1);
    vi.advanceTimersByTime(5000);
    state().renameConversation(id, "  x  ");
    expect(conversation(id).title).toBe("  x  ");
    expect(conversation(id).updatedAt.getTime()).toBe(NOW.getTime() + 5000);
    expect(conversation(id).createdAt).toEqual(NOW);

    const before = state();
    state().renameConversation("missing", "y");
    expect(state()).toBe(before);
  });

  it("clears everything with one toast", () => {
    createConversations(3);
    state().clearAllConversations();
    expect(state().conversations).toEqual([]);
    expect(state().activeConversationId).toBeNull();
    expect(state().toasts.map((t) => [t.type, t.message])).toEqual([
      ["info", "All conversations cleared"],
    ]);
  });
});

describe("messages", () => {
  const forty = "a".repeat(40);
  it.each([
    ["41 characters are cut to 40 and marked", ["user", forty + "b"], forty + "..."],
    ["exactly 40 characters stay whole", ["user", forty], forty],
    ["an assistant message first leaves the title", ["assistant", "hello"], "New Chat"],
    ["an emoji at the cut is kept whole", ["user", "a".repeat(39) + "😀😀"], "a".repeat(39) + "😀..."],
  ] as const)("title: %s", (_, [role, content], title) => {
    const [id] = createConversations(1);
    state().addMessage(id, role, content);
    expect(conversation(id).title).toBe(title);
  });

  it("only the first user message names the conversation, replacing a rename", () => {
    const [id] = createConversations(1);
    state().renameConversation(id, "Mine");
    state().addMessage(id, "user", "first question");
    state().addMessage(id, "user", "second question");
    expect(conversation(id).title).toBe("first question");
  });

  it("appends a complete message and touches updatedAt", () => {
    const [id] = createConversations(1);
    vi.advanceTimersByTime(1000);
    state().addMessage(id, "user", "hi");
    const later = new Date(NOW.getTime() + 1000);
    expect(conversation(id).messages).toEqual([
      { id: expect.stringMatching(ID), role: "user", content: "hi", timestamp: later, isStreaming: false },
    ]);
    expect(conversation(id).updatedAt).toEqual(later);
  });

  it("a reply's direction is set and taken back to Auto without touching updatedAt or the record before", () => {
    const id = conversationWith("سؤال", "reply");
    const [question, reply] = conversation(id).messages;
    const updatedAt = conversation(id).updatedAt;
    vi.advanceTimersByTime(1000);
    state().setMessageDirection(id, reply.id, "rtl");
    expect(conversation(id).messages[1]).toEqual({ ...reply, direction: "rtl" });
    expect(reply).not.toHaveProperty("direction");
    state().setMessageDirection(id, reply.id, "auto");
    expect(conversation(id).messages[1]).not.toHaveProperty("direction");
    expect(conversation(id).messages[0]).toBe(question);
    expect(conversation(id).updatedAt).toBe(updatedAt);
  });

  it("changing one conversation keeps every untouched record and list", () => {
    const other = conversationWith("a", "b");
    const id = conversationWith("c");
    const before = state();
    const [otherBefore, touchedBefore] = [conversation(other), conversation(id)];

    state().addMessage(id, "assistant", "d");

    expect(conversation(other)).toBe(otherBefore);
    expect(conversation(id)).not.toBe(touchedBefore);
    expect(conversation(id).messages[0]).toBe(touchedBefore.messages[0]);
    expect(touchedBefore.messages).toHaveLength(1); // the old record was not edited
    expect(state().toasts).toBe(before.toasts);
  });

  it("regenerating the second of four keeps the first and adds the fixed reply", () => {
    const id = conversationWith("q1", "a1", "q2", "a2");
    const [first, second] = conversation(id).messages;
    state().regenerateMessage(id, second.id);
    const messages = conversation(id).messages;
    expect(messages[0]).toBe(first);
    expect(messages.slice(1)).toEqual([
      expect.objectContaining({ role: "assistant", content: REGENERATED_REPLY, isStreaming: false }),
    ]);
  });

  it("editing the first of three keeps it edited, drops the rest, adds the reply, keeps the title", () => {
    const id = conversationWith("question", "answer", "follow-up");
    const [first] = conversation(id).messages;
    state().editUserMessage(id, first.id, "better question");
    expect(conversation(id).title).toBe("question");
    expect(conversation(id).messages).toEqual([
      { ...first, content: "better question" },
      expect.objectContaining({ role: "assistant", content: REGENERATED_REPLY }),
    ]);
  });

  it.each<[string, (conversationId: string) => void]>([
    ["regenerate, unknown message", (c) => state().regenerateMessage(c, "missing")],
    ["regenerate, unknown conversation", () => state().regenerateMessage("missing", "x")],
    ["edit, unknown message", (c) => state().editUserMessage(c, "missing", "x")],
    ["edit, unknown conversation", () => state().editUserMessage("missing", "x", "y")],
    ["streaming flag, unknown message", (c) => state().setMessageStreaming(c, "missing", true)],
    ["add, unknown conversation", () => state().addMessage("missing", "user", "x")],
    ["update, unknown conversation", () => state().updateMessage("missing", "x", "y")],
    ["delete, unknown conversation", () => state().deleteMessage("missing", "x")],
  ])("%s changes nothing", (_, act) => {
    const id = conversationWith("q", "a");
    const before = state();
    act(id);
    expect(state()).toBe(before);
  });

  it.each<[string, (c: string, m: string) => void, (first: Message) => Message[]]>([
    ["updateMessage", (c, m) => state().updateMessage(c, m, "new"), (f) => [{ ...f, content: "new" }]],
    ["deleteMessage", (c, m) => state().deleteMessage(c, m), () => []],
  ])("%s changes its target and always touches updatedAt", (_, act, expectedFirst) => {
    const id = conversationWith("old", "reply");
    const [first, second] = conversation(id).messages;

    vi.advanceTimersByTime(1000);
    act(id, "missing");
    expect(conversation(id).updatedAt).toEqual(new Date());
    expect(conversation(id).messages).toEqual([first, second]);

    act(id, first.id);
    expect(conversation(id).messages).toEqual([...expectedFirst(first), second]);
    expect(conversation(id).messages.at(-1)).toBe(second);
  });

  it("setMessageStreaming flips only the flag and leaves updatedAt", () => {
    const id = conversationWith("q");
    const { updatedAt, messages } = conversation(id);
    vi.advanceTimersByTime(1000);
    state().setMessageStreaming(id, messages[0].id, true);
    expect(conversation(id).messages[0]).toEqual({ ...messages[0], isStreaming: true });
    expect(conversation(id).updatedAt).toBe(updatedAt);
  });
});

describe("simulated reveal", () => {
  const TEXT = "0123456789";

  /** Runs a reveal tick by tick and records the content after each tick. */
  function reveal(conversationId: string, text: string) {
    state().streamAIResponse(conversationId, text);
    const messageId = conversation(conversationId).messages.at(-1)!.id;
    const contents: string[] = [];
    while (state().isTyping && contents.length < 100) {
      vi.advanceTimersByTime(STREAM_TICK_MS);
      contents.push(conversation(conversationId).messages.find((m) => m.id === messageId)!.content);
    }
    return contents;
  }

  it.each([
    [0, ["01", "0123", "012345", "01234567", TEXT]],
    [0.5, ["012", "012345", "012345678", TEXT]],
    [0.99, ["0123", "01234567", TEXT]],
  ])("with random draw %d it reveals 2-4 characters a tick, never past the end", (r, expected) => {
    const [id] = createConversations(1);
    vi.spyOn(Math, "random").mockReturnValue(r);
    expect(reveal(id, TEXT)).toEqual(expected);
  });

  it("takes 3 to 5 ticks for 10 characters with real randomness", () => {
    const [id] = createConversations(1);
    for (let run = 0; run < 20; run++) {
      const contents = reveal(id, TEXT);
      expect(contents.length).toBeGreaterThanOrEqual(3);
      expect(contents.length).toBeLessThanOrEqual(5);
      contents.forEach((content, i) => {
        expect(TEXT.startsWith(content)).toBe(true);
        const grown = content.length - (i === 0 ? 0 : contents[i - 1].length);
        // Only the last tick may grow by less than 2, being cut at the end of the text.
        expect(grown).toBeGreaterThanOrEqual(i === contents.length - 1 ? 1 : 2);
        expect(grown).toBeLessThanOrEqual(4);
      });
      expect(contents.at(-1)).toBe(TEXT);
    }
  });

  it("starts with an empty streaming message and ends with both flags off", () => {
    const id = conversationWith("question");
    vi.advanceTimersByTime(1000);
    state().streamAIResponse(id, TEXT);
    expect(state().isTyping).toBe(true);
    const placeholder = conversation(id).messages[1];
    expect(placeholder).toEqual({
      id: expect.stringMatching(ID),
      role: "assistant",
      content: "",
      timestamp: new Date(),
      isStreaming: true,
    });
    const updatedAt = conversation(id).updatedAt;
    expect(updatedAt).toEqual(placeholder.timestamp);
    const handle = globalThis.__streamInterval;
    expect(handle).toBeDefined();

    vi.advanceTimersByTime(STREAM_TICK_MS * 5);

    expect(state().isTyping).toBe(false);
    expect(conversation(id).messages[1]).toEqual({ ...placeholder, content: TEXT, isStreaming: false });
    expect(conversation(id).updatedAt).toBe(updatedAt); // ticks leave updatedAt alone
    expect(globalThis.__streamInterval).toBe(handle); // left in place for the stop action
    expect(vi.getTimerCount()).toBe(0);
  });

  it("a tick replaces only the revealed message and its conversation", () => {
    const other = conversationWith("x", "y");
    const id = conversationWith("question");
    state().streamAIResponse(id, TEXT);
    const before = state();
    const question = conversation(id).messages[0];

    vi.advanceTimersByTime(STREAM_TICK_MS);

    expect(conversation(other)).toBe(before.conversations.find((c) => c.id === other));
    expect(conversation(id).messages[0]).toBe(question);
    expect(conversation(id).messages[1].content.length).toBeGreaterThanOrEqual(2);
    expect(state().toasts).toBe(before.toasts);
  });

  it("an empty text ends on the first tick with empty content", () => {
    const [id] = createConversations(1);
    state().streamAIResponse(id, "");
    vi.advanceTimersByTime(STREAM_TICK_MS - 1);
    expect(state().isTyping).toBe(true);
    vi.advanceTimersByTime(1);
    expect(state().isTyping).toBe(false);
    expect(conversation(id).messages[0]).toMatchObject({ content: "", isStreaming: false });
  });

  it("runs out harmlessly when its conversation is deleted meanwhile", () => {
    const [id, kept] = createConversations(2);
    state().streamAIResponse(id, TEXT);
    vi.advanceTimersByTime(STREAM_TICK_MS);
    state().deleteConversation(id);
    const conversations = state().conversations;

    vi.advanceTimersByTime(STREAM_TICK_MS * 5);

    expect(state().isTyping).toBe(false);
    expect(state().conversations).toBe(conversations);
    expect(state().conversations.map((c) => c.id)).toEqual([kept]);
  });

  it("keeps the newest timer in __streamInterval, and clearing it stops that reveal only", () => {
    const [a, b] = createConversations(2);
    vi.spyOn(Math, "random").mockReturnValue(0);
    state().streamAIResponse(a, TEXT);
    state().streamAIResponse(b, TEXT);

    clearInterval(globalThis.__streamInterval);
    vi.advanceTimersByTime(STREAM_TICK_MS * 10);

    expect(conversation(a).messages[0]).toMatchObject({ content: TEXT, isStreaming: false });
    expect(conversation(b).messages[0]).toMatchObject({ content: "", isStreaming: true });
  });

  it("reveals an emoji whole", () => {
    const [id] = createConversations(1);
    vi.spyOn(Math, "random").mockReturnValue(0);
    expect(reveal(id, "a😀b")).toEqual(["a😀", "a😀b"]);
  });
});

describe("toasts", () => {
  it("expires a toast 3000 ms after it was added", () => {
    state().addToast("success", "one");
    vi.advanceTimersByTime(1000);
    state().addToast("error", "two");
    vi.advanceTimersByTime(TOAST_LIFETIME_MS - 1000 - 1);
    expect(state().toasts.map((t) => t.message)).toEqual(["one", "two"]);
    vi.advanceTimersByTime(1);
    expect(state().toasts.map((t) => t.message)).toEqual(["two"]);
    vi.advanceTimersByTime(1000);
    expect(state().toasts).toEqual([]);
  });

  it("a toast removed early stays gone, and its expiry touches nothing else", () => {
    state().addToast("info", "clicked");
    state().addToast("info", "kept");
    const [clicked, kept] = state().toasts;
    state().removeToast(clicked.id);
    expect(state().toasts).toEqual([kept]);

    const before = state();
    vi.advanceTimersByTime(TOAST_LIFETIME_MS - 1);
    expect(state()).toBe(before);
    expect(state().toasts[0]).toBe(kept);
  });

  it("has no limit", () => {
    for (let i = 0; i < 50; i++) state().addToast("info", `t${i}`);
    expect(state().toasts).toHaveLength(50);
    expect(new Set(state().toasts.map((t) => t.id)).size).toBe(50);
  });
});

describe("switches and setters", () => {
  it.each<[keyof AppState, (s: AppState) => void, unknown]>([
    ["isSidebarOpen", (s) => s.toggleSidebar(), false],
    ["isSidebarOpen", (s) => s.setSidebarOpen(false), false],
    ["isSettingsOpen", (s) => s.toggleSettings(), true],
    ["theme", (s) => s.setTheme("system"), "system"],
    ["language", (s) => s.setLanguage("ar"), "ar"],
    ["isTyping", (s) => s.setIsTyping(true), true],
    ["showScrollToBottom", (s) => s.setShowScrollToBottom(true), true],
    ["fontSize", (s) => s.setFontSize("small"), "small"],
    ["aiModel", (s) => s.setAIModel("other"), "other"],
    ["apiKey", (s) => s.setApiKey("sk-test"), "sk-test"],
    ["saveHistory", (s) => s.setSaveHistory(false), false],
    ["shareData", (s) => s.setShareData(true), true],
    ["notifications", (s) => s.setNotifications(false), false],
  ])("%s is set by its own action and nothing else changes", (field, act, value) => {
    const before = state();
    act(state());
    const after = state();
    expect(after[field]).toBe(value);
    for (const key of Object.keys(before) as (keyof AppState)[]) {
      if (key !== field) expect(after[key], key).toBe(before[key]);
    }
  });

  it("toggles invert each time", () => {
    state().toggleSettings();
    state().toggleSettings();
    state().toggleSidebar();
    state().toggleSidebar();
    expect(state()).toMatchObject({ isSettingsOpen: false, isSidebarOpen: true });
  });
});
