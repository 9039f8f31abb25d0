"use client";

import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";

/** How many of the newest messages a conversation shows at first. */
export const FIRST_SHOWN = 40;
/** How many earlier ones join each time the reader nears the top. */
export const MORE_SHOWN = 20;

/** The first message to show: the newest FIRST_SHOWN, or all when there are fewer. */
export const firstShown = (count: number) => Math.max(0, count - FIRST_SHOWN);

interface Range {
  conversationId: string | null;
  first: number;
}

/**
 * Which messages of a long conversation are drawn: the newest ones, and earlier ones in steps as
 * the reader scrolls up to them. A conversation of thousands of messages then opens, scrolls and
 * takes a send at the cost of the part drawn. Drawn rows stay drawn until the conversation
 * changes, so they keep their state. Returns the index of the first message to draw.
 */
export function useMessageWindow(
  count: number,
  conversationId: string | null,
  area: RefObject<HTMLElement | null>,
  /** A message that must be drawn (one a search opened), however far back it lies. */
  reach: number | null = null,
): number {
  const [range, setRange] = useState<Range>({ conversationId, first: firstShown(count) });
  let first = range.first;
  if (range.conversationId !== conversationId || (reach !== null && reach < first)) {
    first = Math.min(range.conversationId !== conversationId ? firstShown(count) : first, reach ?? count);
    setRange({ conversationId, first });
  }
  // Messages cut away (an edit, a regeneration) bring earlier ones back into the window.
  first = Math.min(first, firstShown(count));

  // Where the reader was before earlier messages were put above, for engines that do not keep
  // the view in place themselves (WebKit has no scroll anchoring).
  const before = useRef<{ height: number; top: number } | null>(null);
  const current = useRef(first);
  useLayoutEffect(() => {
    current.current = first;
  });

  const showMore = useCallback(() => {
    const element = area.current;
    if (!element || current.current === 0) return;
    before.current = { height: element.scrollHeight, top: element.scrollTop };
    setRange((w) => ({ ...w, first: Math.max(0, Math.min(w.first, current.current) - MORE_SHOWN) }));
  }, [area]);

  // Only on the way up, within a screen of the top: the smooth scrolling down to the newest
  // message, which starts at the top, must not draw earlier ones (nor be cut short by it).
  const lastTop = useRef(0);
  const onScroll = useCallback(() => {
    const element = area.current;
    if (!element) return;
    const up = element.scrollTop < lastTop.current;
    lastTop.current = element.scrollTop;
    if (up && element.scrollTop <= element.clientHeight) showMore();
  }, [area, showMore]);

  useLayoutEffect(() => {
    const element = area.current;
    const anchor = before.current;
    before.current = null;
    if (element && anchor) {
      element.scrollTop = anchor.top + element.scrollHeight - anchor.height;
      // The way up is measured from here: a scroll to the top in the same frame, before this
      // move's own scroll event, is then still seen as one.
      lastTop.current = element.scrollTop;
    }
    // Too few drawn to fill the view (nothing to scroll): draw more at once.
    if (element && element.scrollHeight <= element.clientHeight) showMore();
  }, [area, first, showMore]);

  useEffect(() => {
    const element = area.current;
    element?.addEventListener("scroll", onScroll, { passive: true });
    return () => element?.removeEventListener("scroll", onScroll);
  }, [area, onScroll]);

  return first;
}
