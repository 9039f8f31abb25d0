import { useEffect, useMemo, useState } from "react";
import { searchRunner, searchQuery, searchSaved, type SearchAnswer } from "@/lib/history/search";

/**
 * The saved history's answer for the field's `text` while `enabled` (history kept): null while
 * there is nothing to show (no text, or the first answer not in yet). An earlier answer stays
 * on screen until the newer one comes, so the list does not flicker while the user types.
 */
export function useSavedSearch(text: string, enabled: boolean): SearchAnswer | null {
  const [answer, setAnswer] = useState<SearchAnswer | null>(null);
  const runner = useMemo(() => searchRunner((query) => searchSaved(query), setAnswer), []);
  const query = enabled ? searchQuery(text) : "";
  useEffect(() => {
    runner.ask(query);
    if (query === "") setAnswer(null);
  }, [runner, query]);
  useEffect(() => () => runner.stop(), [runner]);
  return query === "" ? null : answer;
}
