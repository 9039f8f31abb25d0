"use client";

import { useCallback, useMemo, useSyncExternalStore } from "react";

/** Whether a media query matches now; re-renders the caller when that changes. */
export function useMediaQuery(query: string): boolean {
  // One query list per query: the snapshot is read on every render.
  const list = useMemo(() => (typeof window === "undefined" ? null : window.matchMedia(query)), [query]);
  const subscribe = useCallback(
    (onChange: () => void) => {
      list?.addEventListener("change", onChange);
      return () => list?.removeEventListener("change", onChange);
    },
    [list],
  );
  return useSyncExternalStore(
    subscribe,
    () => list?.matches ?? false,
    () => false,
  );
}

/** Windows narrower than this float the sidebar over the page. */
export const NARROW_BELOW_PX = 768;

/** True while the window's inner width is below 768 px. */
export function useIsNarrow(): boolean {
  return useMediaQuery(`(width < ${NARROW_BELOW_PX}px)`);
}
