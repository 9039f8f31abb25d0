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

/** A streaming reply is followed down at most this often, in ms. */
const FOLLOW_INTERVAL = 100;
/** How near the bottom, in px, a scroll must end for the view to follow the reply again. */
const AT_BOTTOM = 4;

/** Whether the view keeps to the bottom of a growing reply, and when it last went there. */
export interface Follow {
  on: boolean;
  /** The scroll position the last scroll left. */
  top: number;
  at: number;
  timer: ReturnType<typeof setTimeout> | null;
}

export const newFollow = (): Follow => ({ on: true, top: 0, at: -Infinity, timer: null });

/**
 * Notes a scroll of the area: one up and away from the bottom stops the following, one that ends
 * at the bottom starts it again. A growing reply never moves the position up, nor does going
 * to the end, so only the reader's own scrolling stops it.
 */
export function noteScroll(follow: Follow, area: { scrollHeight: number; scrollTop: number; clientHeight: number }): void {
  if (area.scrollHeight - area.scrollTop - area.clientHeight <= AT_BOTTOM) follow.on = true;
  else if (area.scrollTop < follow.top) follow.on = false;
  follow.top = area.scrollTop;
}

/**
 * Keeps the newest message in sight. A new conversation, message or reply scrolls smoothly to
 * the end marker, and the view follows from then on. While a reply streams, the view goes to the
 * end at most every FOLLOW_INTERVAL, at once rather than smoothly (without a graphics device each
 * scroll repaints the whole view, and a smooth one does so for many frames), and once more when
 * it ends; only while it follows. The conversation counts on its own: the scroll area is shared,
 * and another conversation of the same count (every placeholder reply is the same) must not open
 * where the reader had scrolled to in the one before.
 */
export function useAutoScroll(
  end: RefObject<HTMLElement | null>,
  follow: RefObject<Follow>,
  conversationId: string | null,
  count: number,
  isTyping: boolean,
  streaming: boolean,
  lastText: string,
  lastReasoning = 0,
): void {
  useEffect(() => {
    follow.current.on = true;
    scrollToEnd(end);
  }, [end, follow, conversationId, count]);

  // The typing dots come into sight, for a reader at the bottom.
  useEffect(() => {
    if (isTyping && follow.current.on) scrollToEnd(end);
  }, [end, follow, isTyping]);

  useEffect(() => {
    const state = follow.current;
    const go = () => {
      state.at = performance.now();
      if (state.on) end.current?.scrollIntoView({ behavior: "instant" });
    };
    if (!streaming) {
      // The reply has ended: once more, at once.
      if (state.timer !== null) clearTimeout(state.timer);
      state.timer = null;
      if (state.at > -Infinity) go();
      state.at = -Infinity;
      return;
    }
    if (!state.on || state.timer !== null) return;
    const wait = state.at + FOLLOW_INTERVAL - performance.now();
    if (wait <= 0) go();
    else
      state.timer = setTimeout(() => {
        state.timer = null;
        go();
      }, wait);
  }, [end, follow, streaming, lastText, lastReasoning]);

  useEffect(() => {
    const state = follow.current;
    return () => {
      if (state.timer !== null) clearTimeout(state.timer);
      state.timer = null;
    };
  }, [follow]);
}
