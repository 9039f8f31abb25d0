import { useEffect, useSyncExternalStore } from "react";
import { loadedGrammar, loadGrammar, onGrammarLoaded } from "@/lib/grammars";

/**
 * The highlighter's name for the language's grammar, or undefined while it is being fetched
 * and for a language without one; the first use of a language starts the fetch.
 */
export function useGrammar(language: string): string | undefined {
  const grammar = useSyncExternalStore(onGrammarLoaded, () => loadedGrammar(language), () => undefined);
  useEffect(() => {
    if (grammar === undefined) void loadGrammar(language);
  }, [grammar, language]);
  return grammar;
}
