import { useSyncExternalStore } from "react";
import { replyMathLoaded, subscribeReplyMath } from "@/lib/replyMarkdown";

/** Whether KaTeX is here to draw formulas; asks for it, and draws the caller again once it is. */
export function useReplyMath(): boolean {
  return useSyncExternalStore(subscribeReplyMath, replyMathLoaded, () => false);
}
