import type { KeyboardEvent } from "react";

/**
 * True for a key press that belongs to an input method's composition (Arabic and Asian input
 * methods confirm with Enter). WebKit may deliver the confirming Enter after the composition
 * has ended, marked only by key code 229.
 */
export const isComposing = (event: KeyboardEvent) => event.nativeEvent.isComposing || event.keyCode === 229;
