// What the saved history's writing is going through, for Settings → Data: nothing, a failure
// tried again and again, writing stopped for the session, or an operation the host refused.
import { create } from "zustand";
import type { HistoryError } from "./bridge";

export interface HistoryTrouble {
  /** "retrying": the outbox keeps trying; "stopped": it sends nothing more; "dropped": one was let go. */
  phase: "retrying" | "stopped" | "dropped";
  error: HistoryError;
}

const store = create<{ trouble: HistoryTrouble | null }>(() => ({ trouble: null }));

export function useHistoryTrouble(): HistoryTrouble | null {
  return store((s) => s.trouble);
}

export function setHistoryTrouble(trouble: HistoryTrouble | null): void {
  // Writing that stopped stays stopped for the session: nothing later says otherwise.
  if (store.getState().trouble?.phase === "stopped") return;
  store.setState({ trouble });
}

export function historyTrouble(): HistoryTrouble | null {
  return store.getState().trouble;
}

/** Forgets what was seen (a new start of the history module). */
export function resetHistoryTrouble(): void {
  store.setState({ trouble: null });
}
