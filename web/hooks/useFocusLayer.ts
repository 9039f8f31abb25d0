"use client";

import { useEffect, useRef, type RefObject } from "react";
import { isComposing } from "@/lib/keys";

interface FocusLayerOptions {
  /** Called for an Escape pressed inside the layer (or with the focus nowhere) that nothing inside used. */
  onEscape?: () => void;
  /** Where the focus goes on closing when the element that had it before is gone. */
  fallback?: () => HTMLElement | null;
}

/**
 * A layer over the workspace that holds the keyboard while it is open (the rest is made inert
 * by its owner): the focus moves onto the layer's element when it opens, and on closing goes
 * back to the element that had it before.
 */
export function useFocusLayer(open: boolean, layer: RefObject<HTMLElement | null>, { onEscape, fallback }: FocusLayerOptions = {}): void {
  const latest = useRef({ onEscape, fallback });
  useEffect(() => {
    latest.current = { onEscape, fallback };
  });

  useEffect(() => {
    if (!open) return;
    const before = document.activeElement;
    layer.current?.focus({ preventScroll: true });
    return () => {
      // The opener may have gone with the layer's arrival (the header's sidebar button does).
      const back = before instanceof HTMLElement && before !== document.body && before.isConnected ? before : latest.current.fallback?.();
      back?.focus({ preventScroll: true });
    };
  }, [open, layer]);

  useEffect(() => {
    if (!open) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented || isComposing(event)) return;
      const target = event.target;
      const inside = target === document.body || (target instanceof Node && layer.current?.contains(target));
      if (inside) latest.current.onEscape?.();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [open, layer]);
}
