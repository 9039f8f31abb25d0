"use client";

import { useLayoutEffect, type RefObject } from "react";

/**
 * Fits a text area's height to its text whenever the text changes, up to `maxHeight` px, beyond
 * which it scrolls. Empty text brings it back to its resting height (one row, or its minimum).
 */
export function useAutosizeTextarea(ref: RefObject<HTMLTextAreaElement | null>, value: string, maxHeight: number): void {
  useLayoutEffect(() => {
    const field = ref.current;
    if (!field) return;
    field.style.height = "auto";
    field.style.height = `${Math.min(field.scrollHeight, maxHeight)}px`;
  }, [ref, value, maxHeight]);
}
