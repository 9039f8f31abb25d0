// The saved history of connected mode, started with the workspace: the module learns when saving
// begins and ends (connection, switch, sign-in), saves what memory holds when it begins, lists
// the saved conversations once, and loads a conversation's messages when it is opened. The
// writing itself is in ./intent, called by the store's actions.
import { getModelConnection, subscribeModelConnection, type ModelConnection } from "@/lib/connection";
import { useAppStore } from "@/store";
import { canKeepHistory, listSaved } from "./bridge";
import { bindHistory, clearsSoFar, forgetStreams, keeping, savingBegan } from "./intent";
import { FIRST_LISTED, listConversations, loadMessages, type ListAnswer } from "./loading";

export { FIRST_LISTED } from "./loading";
export { FLUSH_MS, historyWritten, keeping } from "./intent";

type Store = typeof useAppStore;

/**
 * Starts keeping the signed-in user's conversations (when the host can), once `connection` (the
 * workspace's own request for the saved connection) has answered or a model is connected later;
 * the function returned stops. Outside the desktop host nothing happens at all.
 */
export function startHistory(connection: Promise<ModelConnection>, store: Store = useAppStore): () => void {
  if (!canKeepHistory()) return () => undefined;
  bindHistory(store);
  // The list's first page, asked for at the start together with the connection (the host lists
  // nothing while no model is connected); used once saving is known to begin, or dropped.
  let early: Promise<ListAnswer> | null = store.getState().saveHistory ? listSaved({ limit: FIRST_LISTED }) : null;
  let listed = false;
  let stopped = false;
  let was = false;

  const check = () => {
    if (stopped) return;
    const now = keeping();
    if (now === was) return;
    was = now;
    if (!now) return forgetStreams();
    savingBegan();
    if (listed) return;
    listed = true;
    const first = early;
    early = null;
    const asked = clearsSoFar();
    void listConversations(store, () => !stopped && asked === clearsSoFar() && keeping(), first);
  };

  const unsubscribe = store.subscribe((state, before) => {
    check();
    if (state.activeConversationId && state.activeConversationId !== before.activeConversationId) {
      void loadMessages(store, state.activeConversationId);
    }
  });
  const unsubscribeConnection = subscribeModelConnection(check);
  void connection.then((c) => {
    if (!c.connected) early = null;
    check();
  });
  if (getModelConnection().loaded) check();
  return () => {
    stopped = true;
    unsubscribe();
    unsubscribeConnection();
    bindHistory(null);
  };
}
