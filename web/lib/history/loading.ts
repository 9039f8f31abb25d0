// The saved conversations coming back: the list after sign-in, its first page first, and a
// conversation's messages when it is opened. Until they are in, the conversation is marked as
// loading and takes no message, so that the model is always asked with all of it.
import { translate } from "@/i18n";
import type { AppState, Conversation } from "@/store";
import { replaceConversation } from "@/store/records";
import { listSaved, loadSaved, type HistoryAnswer, type HistoryError, type HistoryErrorKind, type SavedConversation } from "./bridge";
import { fromSaved } from "./codec";
import { historyWritten } from "./intent";
import { BACKOFF, type Backoff } from "./outbox";

/** The saved list's first page: what the sidebar draws at first, and more. The rest follows. */
export const FIRST_LISTED = 100;

export interface LoadingStore {
  getState(): AppState;
  setState(change: (state: AppState) => Partial<AppState>): void;
}

export type ListAnswer = HistoryAnswer<{ conversations: SavedConversation[]; movedAside?: string }>;

function tell(store: LoadingStore, error: HistoryError): void {
  const state = store.getState();
  // Reading failed: nothing failed to be saved, and the list or the conversation is asked for again.
  const key = error.kind === "damaged" ? "historyDamaged" : error.kind === "newer" ? "historyNewer" : "historyReadFailed";
  state.addToast("error", translate(state.language, key));
}

function setLoad(store: LoadingStore, conversationId: string, load: Conversation["load"]): void {
  store.setState((state) => ({
    conversations: replaceConversation(state.conversations, conversationId, (c) => ({ ...c, load })),
  }));
}

/** Loads an opened conversation's messages, when they are not in memory and not on their way. */
export async function loadMessages(store: LoadingStore, conversationId: string): Promise<void> {
  const load = store.getState().conversations.find((c) => c.id === conversationId)?.load;
  if (load !== "waiting" && load !== "failed") return;
  setLoad(store, conversationId, "loading");
  const answer = await loadSaved(conversationId);
  const now = store.getState().conversations.find((c) => c.id === conversationId);
  if (now?.load !== "loading") return; // deleted or cleared meanwhile
  if (!answer.ok) return setLoad(store, conversationId, "failed");
  const messages = answer.messages.map(fromSaved);
  store.setState((state) => ({
    conversations: replaceConversation(state.conversations, conversationId, ({ load: _done, ...c }) => ({
      ...c,
      messages: [...messages, ...c.messages],
    })),
  }));
}

/**
 * Puts a page of the saved list into the store, after what it holds; false when the answer is a
 * failure or `current` says it is stale (the list was cleared meanwhile, or saving stopped).
 */
export function applyListed(store: LoadingStore, answer: ListAnswer, current: () => boolean): boolean {
  if (!answer.ok) {
    tell(store, answer.error);
    return false;
  }
  if (!current()) return false;
  if (answer.movedAside) tell(store, { kind: "damaged", message: answer.movedAside });
  store.setState((state) => {
    const known = new Set(state.conversations.map((c) => c.id));
    const saved: Conversation[] = [];
    for (const h of answer.conversations) {
      if (known.has(h.id)) continue;
      const c: Conversation = { id: h.id, title: h.title, messages: [], createdAt: new Date(h.createdAt), updatedAt: new Date(h.updatedAt) };
      if (h.messageCount > 0) c.load = "waiting";
      saved.push(c);
    }
    return { conversations: [...state.conversations, ...saved] };
  });
  return true;
}

// After the next frame has been drawn, where there are frames.
const afterFrame = () =>
  new Promise<void>((resolve) => (typeof requestAnimationFrame === "function" ? requestAnimationFrame(() => resolve()) : resolve()));

// Failures that pass (another program holding the file, a folder that cannot be opened yet): the
// list is asked for again, as the outbox retries its operations.
const PASSING: ReadonlySet<HistoryErrorKind> = new Set(["busy", "unavailable", "failed"]);

const pause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/**
 * The first page of the list, asked for again with backoff while it fails in a way that passes;
 * each time once what the outbox holds is in the file, so that a conversation deleted meanwhile is
 * not listed again. The user is told of the first failure only.
 */
async function firstListed(store: LoadingStore, current: () => boolean, asked: Promise<ListAnswer> | null, backoff: Backoff): Promise<ListAnswer> {
  let answer = await (asked ?? listSaved({ limit: FIRST_LISTED }));
  for (let failures = 1; !answer.ok && PASSING.has(answer.error.kind) && current(); failures++) {
    if (failures === 1) tell(store, answer.error);
    await pause(Math.min(backoff.maxMs, backoff.firstMs * 2 ** failures));
    await historyWritten();
    answer = await listSaved({ limit: FIRST_LISTED });
  }
  return answer;
}

/**
 * The first page at once (or the one asked for already), for the sidebar to draw; the rest once
 * it is drawn, from where the first ended.
 */
export async function listConversations(
  store: LoadingStore,
  current: () => boolean,
  firstPage: Promise<ListAnswer> | null,
  backoff: Backoff = BACKOFF,
): Promise<void> {
  const first = await firstListed(store, current, firstPage, backoff);
  if (!first.ok && PASSING.has(first.error.kind)) return; // told already; asking stopped with saving
  if (!applyListed(store, first, current)) return;
  const active = store.getState().activeConversationId;
  if (active) void loadMessages(store, active);
  const last = first.ok ? first.conversations.at(-1) : undefined;
  if (!first.ok || first.conversations.length < FIRST_LISTED || !last) return;
  await afterFrame();
  applyListed(store, await listSaved({ after: { updatedAt: last.updatedAt, id: last.id } }), current);
}
