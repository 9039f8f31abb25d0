"use client";

import { useCallback, useSyncExternalStore } from "react";

/** Whether a media query matches now; re-renders the caller when that changes. */
export function useMediaQuery(query: string): boolean {
  const subscribe = useCallback(
    (onChange: () => void) => {
      const list = window.matchMedia(query);
      list.addEventListener("change", onChange);
      return () => list.removeEventListener("change", onChange);
    },
    [query],
  );
  return useSyncExternalStore(
    subscribe,
    () => window.matchMedia(query).matches,
    () => false,
  );
}

/** Windows narrower than this float the sidebar over the page. */
export const NARROW_BELOW_PX = 768;

/** True while the window's inner width is below 768 px. */
export function useIsNarrow(): boolean {
  return useMediaQuery(`(width < ${NARROW_BELOW_PX}px)`);
}
