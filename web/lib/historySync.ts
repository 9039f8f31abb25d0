// The saved history of connected mode: while a model is connected and "Save Chat History" is on,
// every change to the workspace's conversations goes to the host, which keeps them for the next
// run. Records are values, so a change is found by comparing identities: only the messages that
// changed are written, each at its place. A streaming reply is written when it starts and ends,
// and at most every 2 s in between. Once a model is connected, the conversations the workspace
// holds already (begun before) are written whole. After sign-in the sidebar gets the saved
// conversations from one list, its first page first, asked for with the connection; a
// conversation's messages load when it is opened. A failure is told to the user, and the
// workspace carries on in memory.
import { translate, type TranslationKey } from "@/i18n";
import { useAppStore, type AppState, type Conversation, type Message } from "@/store";
import { getModelConnection, subscribeModelConnection, type ModelConnection } from "./connection";
import {
  canKeepHistory,
  clearSaved,
  deleteSaved,
  listSaved,
  loadSaved,
  renameSaved,
  saveMessage,
  type HistoryAnswer,
  type HistoryError,
  type SavedConversation,
  type SavedMessage,
} from "./historyBridge";
import { LIMITS } from "./limits";

/** A streaming reply is written at most this often. */
export const STREAM_SAVE_MS = 2000;
/** The saved list's first page: what the sidebar draws at first, and more. The rest follows. */
export const FIRST_LISTED = 100;
// Code points; at most 4 bytes each, within the host's limit in bytes.
const TITLE_MAX_CHARS = LIMITS.titleChars;
// One failing stream must not fill the screen with the same toast.
const ERROR_TOAST_GAP_MS = 10_000;

const ERROR_TEXT: Record<HistoryError["kind"], TranslationKey> = {
  unavailable: "historyUnavailable",
  full: "historyFull",
  damaged: "historyDamaged",
  newer: "historyNewer",
  failed: "historyFailed",
};

type Store = typeof useAppStore;

let seen: Conversation[] = [];
// Listed from the host, messages not loaded yet: nothing of them is written until they are.
const unloaded = new Set<string>();
const streams = new Map<string, { last: number; timer: ReturnType<typeof setTimeout> | null }>();
let lastErrorToast = 0;
// Set while this module puts what it loaded into the store: that is no change to write.
let applying = false;
// Whether saving has begun for the model connected now, and whether the saved list was asked for.
let begun = false;
let listed = false;
// The list's first page, asked for at the start together with the connection (the host lists
// nothing while no model is connected); used once the connection is known, or dropped.
let early: Promise<ListAnswer> | null = null;
// Bumped by what makes a list's answer stale (Clear All, the end of the sync).
let listing = 0;

function saving(state: AppState): boolean {
  return canKeepHistory() && state.isAuthenticated && state.saveHistory && getModelConnection().connected;
}

function report(store: Store, error: HistoryError): void {
  const now = Date.now();
  if (now - lastErrorToast < ERROR_TOAST_GAP_MS) return;
  lastErrorToast = now;
  const state = store.getState();
  state.addToast("error", translate(state.language, ERROR_TEXT[error.kind] ?? "historyFailed"));
}

function send(store: Store, answer: Promise<HistoryAnswer<object> | { ok: boolean }>): void {
  void answer.then(
    (a) => {
      if ("error" in a && !a.ok) report(store, a.error as HistoryError);
    },
    () => undefined,
  );
}

function toSaved(m: Message): SavedMessage {
  const details: Record<string, unknown> = {};
  if (m.feedback !== undefined) details.feedback = m.feedback;
  if (m.reasoning !== undefined) details.reasoning = m.reasoning;
  if (m.modelReply !== undefined) details.modelReply = m.modelReply;
  if (m.failure !== undefined) details.failure = m.failure;
  if (m.attachments !== undefined) details.attachments = m.attachments;
  return { id: m.id, role: m.role, content: m.content, timestamp: new Date(m.timestamp).getTime(), details };
}

function fromSaved(s: SavedMessage): Message {
  const d = s.details ?? {};
  const message: Message = { id: s.id, role: s.role, content: s.content, timestamp: new Date(s.timestamp), isStreaming: false };
  if (d.feedback === "up" || d.feedback === "down") message.feedback = d.feedback;
  if (typeof d.reasoning === "string") message.reasoning = d.reasoning;
  if (d.modelReply && typeof d.modelReply === "object") message.modelReply = d.modelReply as Message["modelReply"];
  if (d.failure && typeof d.failure === "object") message.failure = d.failure as Message["failure"];
  if (Array.isArray(d.attachments)) message.attachments = d.attachments as Message["attachments"];
  return message;
}

function title(c: Conversation): string {
  return Array.from(c.title).slice(0, TITLE_MAX_CHARS).join("");
}

function write(store: Store, c: Conversation, index: number, m: Message, truncate: boolean): void {
  send(
    store,
    saveMessage({
      conversationId: c.id,
      title: title(c),
      createdAt: new Date(c.createdAt).getTime(),
      updatedAt: new Date(c.updatedAt).getTime(),
      index,
      message: toSaved(m),
      truncate,
    }),
  );
}

function stopStream(id: string): void {
  const stream = streams.get(id);
  if (stream?.timer) clearTimeout(stream.timer);
  streams.delete(id);
}

function stopAllStreams(): void {
  for (const id of [...streams.keys()]) stopStream(id);
}

// The reply as it is in the store now, written when saving is still on.
function writeLatest(store: Store, conversationId: string, messageId: string): void {
  const state = store.getState();
  const c = state.conversations.find((x) => x.id === conversationId);
  const index = c?.messages.findIndex((m) => m.id === messageId) ?? -1;
  if (!c || index < 0 || !saving(state)) return;
  write(store, c, index, c.messages[index], false);
}

function saveAt(store: Store, c: Conversation, index: number, m: Message, truncate: boolean): void {
  if (!m.isStreaming) {
    stopStream(m.id);
    write(store, c, index, m, truncate);
    return;
  }
  const now = Date.now();
  const stream = streams.get(m.id);
  if (!stream || now - stream.last >= STREAM_SAVE_MS) {
    if (stream?.timer) clearTimeout(stream.timer);
    streams.set(m.id, { last: now, timer: null });
    write(store, c, index, m, truncate);
    return;
  }
  if (stream.timer) return;
  stream.timer = setTimeout(() => {
    stream.timer = null;
    stream.last = Date.now();
    writeLatest(store, c.id, m.id);
  }, STREAM_SAVE_MS - (now - stream.last));
}

function saveChanges(store: Store, before: Conversation[], after: Conversation[]): void {
  if (after.length === 0 && before.length > 0) {
    stopAllStreams();
    listing++;
    send(store, clearSaved());
    return;
  }
  // Runs on every change, each frame of a streaming reply among them: a conversation still at its
  // place is found there, and only when the list was reordered or shortened are all looked up.
  let byId: Map<string, Conversation> | null = null;
  const previous = (c: Conversation, place: number) =>
    before[place]?.id === c.id ? before[place] : (byId ??= new Map(before.map((x) => [x.id, x]))).get(c.id);
  for (const [place, c] of after.entries()) {
    const was = previous(c, place);
    if (was === c) continue;
    const wasMessages = was?.messages ?? [];
    if (c.messages === wasMessages || unloaded.has(c.id)) {
      if (was && was.title !== c.title && (c.messages.length > 0 || unloaded.has(c.id))) {
        send(store, renameSaved(c.id, title(c), new Date(c.updatedAt).getTime()));
      }
      continue;
    }
    // Fewer messages: an edit or a regenerated reply dropped what followed.
    const shrunk = c.messages.length < wasMessages.length;
    const last = c.messages.length - 1;
    let lastWritten = false;
    c.messages.forEach((m, i) => {
      if (m === wasMessages[i]) return;
      saveAt(store, c, i, m, shrunk && i === last);
      if (i === last) lastWritten = true;
    });
    if (shrunk && !lastWritten && last >= 0) write(store, c, last, c.messages[last], true);
  }
  // Every conversation was at its place, and there are as many: none was deleted.
  if (byId === null && before.length === after.length) return;
  const kept = new Set(after.map((c) => c.id));
  for (const { id } of before) {
    if (kept.has(id)) continue;
    unloaded.delete(id);
    send(store, deleteSaved(id));
  }
}

function applyLoaded(store: Store, change: (state: AppState) => Partial<AppState>): void {
  applying = true;
  try {
    store.setState(change);
  } finally {
    applying = false;
    seen = store.getState().conversations;
  }
}

async function loadMessages(store: Store, conversationId: string): Promise<void> {
  if (!unloaded.has(conversationId)) return;
  const answer = await loadSaved(conversationId);
  if (!answer.ok) {
    report(store, answer.error);
    return;
  }
  if (!unloaded.delete(conversationId)) return;
  const messages = answer.messages.map(fromSaved);
  applyLoaded(store, (state) => ({
    conversations: state.conversations.map((c) =>
      c.id === conversationId ? { ...c, messages: [...messages, ...c.messages] } : c,
    ),
  }));
}

// Puts a page of the saved list into the store, after what it holds; false when the answer is a
// failure or stale (the list was cleared meanwhile, or saving stopped).
type ListAnswer = HistoryAnswer<{ conversations: SavedConversation[]; movedAside?: string }>;

function applyListed(store: Store, answer: ListAnswer, asked: number): boolean {
  if (!answer.ok) {
    report(store, answer.error);
    return false;
  }
  if (asked !== listing || !saving(store.getState())) return false;
  if (answer.movedAside) report(store, { kind: "damaged", message: answer.movedAside });
  applyLoaded(store, (state) => {
    const known = new Set(state.conversations.map((c) => c.id));
    const saved: Conversation[] = [];
    for (const h of answer.conversations) {
      if (known.has(h.id)) continue;
      saved.push({ id: h.id, title: h.title, messages: [], createdAt: new Date(h.createdAt), updatedAt: new Date(h.updatedAt) });
      if (h.messageCount > 0) unloaded.add(h.id);
    }
    return { conversations: [...state.conversations, ...saved] };
  });
  return true;
}

// After the next frame has been drawn, where there are frames.
const afterFrame = () =>
  new Promise<void>((resolve) => (typeof requestAnimationFrame === "function" ? requestAnimationFrame(() => resolve()) : resolve()));

// The first page at once (or the one asked for already), for the sidebar to draw; the rest once it
// is drawn, from where the first ended.
async function listConversations(store: Store, asked: number, firstPage: Promise<ListAnswer> | null): Promise<void> {
  const first = await (firstPage ?? listSaved({ limit: FIRST_LISTED }));
  if (!applyListed(store, first, asked)) return;
  const active = store.getState().activeConversationId;
  if (active) void loadMessages(store, active);
  const last = first.ok ? first.conversations.at(-1) : undefined;
  if (!first.ok || first.conversations.length < FIRST_LISTED || !last) return;
  await afterFrame();
  applyListed(store, await listSaved({ after: { updatedAt: last.updatedAt, id: last.id } }), asked);
}

// Saving begins for conversations the workspace holds already, begun before the model was
// connected: each is written whole, and whatever the file held past its end goes.
function saveWhole(store: Store, conversations: Conversation[]): void {
  for (const c of conversations) {
    if (unloaded.has(c.id)) continue;
    const last = c.messages.length - 1;
    c.messages.forEach((m, i) => saveAt(store, c, i, m, i === last));
  }
}

// A model connected (the saved one at start, or one connected in the settings): the workspace's
// conversations are written whole and, the first time, the saved ones are listed.
function connectionChanged(store: Store, connected: boolean): void {
  const firstPage = early;
  early = null;
  if (!connected || begun) {
    begun = connected;
    return;
  }
  begun = true;
  const state = store.getState();
  if (!saving(state)) return;
  saveWhole(store, state.conversations);
  if (listed) return;
  listed = true;
  void listConversations(store, listing, firstPage);
}

/**
 * Starts keeping the signed-in user's conversations (when the host can), once `connection` (the
 * workspace's own request for the saved connection) has answered or a model is connected later;
 * the function returned stops. Outside the desktop host nothing happens at all.
 */
export function startHistorySync(connection: Promise<ModelConnection>, store: Store = useAppStore): () => void {
  if (!canKeepHistory()) return () => undefined;
  seen = store.getState().conversations;
  begun = false;
  listed = false;
  early = store.getState().saveHistory ? listSaved({ limit: FIRST_LISTED }) : null;
  const unsubscribe = store.subscribe((state, before) => {
    if (applying) return;
    if (!state.isAuthenticated) {
      seen = state.conversations;
      unloaded.clear();
      stopAllStreams();
      return;
    }
    if (state.saveHistory !== before.saveHistory && !state.saveHistory) stopAllStreams();
    if (state.conversations !== seen) {
      const was = seen;
      seen = state.conversations;
      if (saving(state)) saveChanges(store, was, state.conversations);
    }
    if (state.activeConversationId && state.activeConversationId !== before.activeConversationId) {
      void loadMessages(store, state.activeConversationId);
    }
  });
  const unsubscribeConnection = subscribeModelConnection((c) => connectionChanged(store, c.connected));
  let stopped = false;
  void connection.then((c) => {
    if (!stopped) connectionChanged(store, c.connected);
  });
  return () => {
    stopped = true;
    listing++;
    unsubscribe();
    unsubscribeConnection();
    stopAllStreams();
  };
}
