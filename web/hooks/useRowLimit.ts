"use client";

import { useCallback, useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";

/** How many rows a long list draws at first: about a screen's worth. */
export const FIRST_ROWS = 20;
/** How many more join each time the reader nears the end. */
export const MORE_ROWS = 40;

/**
 * How many rows of a long list (`total` of them) in the scrolling `area` are drawn: enough to fill
 * the view, then more in steps as the reader scrolls to within a screen of the end. A sidebar of
 * thousands of conversations then appears at the cost of what is drawn. Drawn rows stay drawn.
 */
export function useRowLimit(total: number, area: RefObject<HTMLElement | null>): number {
  const [limit, setLimit] = useState(FIRST_ROWS);
  const state = useRef({ limit, total });
  useLayoutEffect(() => {
    state.current = { limit, total };
  });

  // `ahead`: how far past the view drawn rows must reach, in screens.
  const showMore = useCallback(
    (ahead: number) => {
      const element = area.current;
      if (!element || state.current.limit >= state.current.total) return;
      if (element.scrollHeight - element.scrollTop - element.clientHeight > ahead * element.clientHeight) return;
      setLimit((l) => l + MORE_ROWS);
    },
    [area],
  );

  // A view taller than what is drawn gets more before it is painted.
  useLayoutEffect(() => showMore(0), [showMore, limit, total]);

  useEffect(() => {
    const element = area.current;
    const onScroll = () => showMore(1);
    element?.addEventListener("scroll", onScroll, { passive: true });
    return () => element?.removeEventListener("scroll", onScroll);
  }, [area, showMore]);

  return limit;
}
