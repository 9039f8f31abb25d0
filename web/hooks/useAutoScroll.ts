"use client";

import { useEffect, type RefObject } from "react";
import { prefersReducedMotion } from "@/lib/motion";

/** Distance from the bottom, in px, from which the scroll-to-bottom button is offered. */
export const SCROLL_BUTTON_DISTANCE = 100;
/** Conversations up to this many messages never offer the button. */
export const SCROLL_BUTTON_MIN_MESSAGES = 4;

/** Whether a scroll area at this position offers the way back to the bottom. */
export function offersScrollToBottom(area: { scrollHeight: number; scrollTop: number; clientHeight: number }, messageCount: number): boolean {
  const distance = area.scrollHeight - area.scrollTop - area.clientHeight;
  return distance >= SCROLL_BUTTON_DISTANCE && messageCount >= SCROLL_BUTTON_MIN_MESSAGES;
}

/** Scrolls the end marker into view: smoothly, unless the system asks for reduced motion. */
export function scrollToEnd(end: RefObject<HTMLElement | null>): void {
  end.current?.scrollIntoView({ behavior: prefersReducedMotion() ? "instant" : "smooth" });
}

/**
 * Keeps the newest message in sight: scrolls smoothly to the end marker after the first render
 * and after each render in which the conversation, the message count, the typing state, the
 * last text or the length of the last reasoning changed. The conversation counts on its own: the
 * scroll area is shared, and another conversation of the same count and last text (every
 * placeholder reply is the same) must not open where the reader had scrolled to in the one before.
 */
export function useAutoScroll(
  end: RefObject<HTMLElement | null>,
  conversationId: string | null,
  count: number,
  isTyping: boolean,
  lastText: string,
  lastReasoning = 0,
): void {
  useEffect(() => scrollToEnd(end), [end, conversationId, count, isTyping, lastText, lastReasoning]);
}
