/** A key press as the page's handlers get it: a React event, or the browser's own. */
type KeyPress = { keyCode: number } & ({ nativeEvent: { isComposing: boolean } } | { isComposing: boolean });

/**
 * True for a key press that belongs to an input method's composition (Arabic and Asian input
 * methods confirm with Enter and drop a candidate with Escape). WebKit may deliver the key that
 * ends a composition after the composition has ended, marked only by key code 229.
 */
export function isComposing(event: KeyPress): boolean {
  const composing = "nativeEvent" in event ? event.nativeEvent.isComposing : event.isComposing;
  return composing || event.keyCode === 229;
}
