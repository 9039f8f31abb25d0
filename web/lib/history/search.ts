// The sidebar's search of the saved history: what is asked (the field's text, trimmed and held
// to the host's limit), a light pause while the user types, and only the answer to the newest
// question shown, whatever order the answers come back in. Apart from the rest of the bridge's
// calls, which the first page loads: this one comes with the workspace.
import { callHistory, type HistoryError, type SearchResult } from "./bridge";
import { pieceEnd } from "./codec";

/** The host takes at most this many UTF-16 code units of query. */
export const QUERY_MAX = 500;
/** How long typing pauses before the host is asked: short enough to feel immediate. */
export const SEARCH_DELAY_MS = 120;

/** What to send for the field's text: trimmed, at most QUERY_MAX units; "" for nothing to ask. */
export function searchQuery(text: string): string {
  const query = text.trim();
  return query.slice(0, pieceEnd(query, 0, QUERY_MAX)).trimEnd();
}

export const searchSaved = (query: string, limit?: number) =>
  callHistory<{ results: SearchResult[] }>("history.search", limit === undefined ? { query } : { query, limit });

export type SearchAnswer = { query: string } & ({ ok: true; results: SearchResult[] } | { ok: false; error: HistoryError });

export type Ask = (query: string) => Promise<{ ok: true; results: SearchResult[] } | { ok: false; error: HistoryError }>;

/**
 * Runs searches one question at a time as the field changes: `ask(text)` waits `delayMs`, then
 * asks; an answer arrives through `answered` only while its question is still the newest.
 * `ask("")` withdraws the question (nothing is answered for it).
 */
export function searchRunner(host: Ask, answered: (answer: SearchAnswer) => void, delayMs = SEARCH_DELAY_MS) {
  let newest = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;
  const cancel = () => {
    if (timer) clearTimeout(timer);
    timer = null;
  };
  return {
    ask(text: string): void {
      cancel();
      const asked = ++newest;
      const query = searchQuery(text);
      if (query === "") return;
      timer = setTimeout(async () => {
        timer = null;
        const answer = await host(query);
        if (asked === newest) answered({ query, ...answer });
      }, delayMs);
    },
    stop(): void {
      cancel();
      newest++;
    },
  };
}
