import type { Locator } from "@playwright/test";

/** Where a piece of text is drawn: the left edges of its first and last characters, and its box's sides. */
export interface Drawn {
  first: number;
  last: number;
  left: number;
  right: number;
}

/**
 * Where on the screen `part` of an element's text is drawn: found in the first text node below
 * the element that holds it (the element's first text node, whole, by default).
 */
export const drawn = (element: Locator, part?: string): Promise<Drawn> =>
  element.evaluate((node, part) => {
    const walker = document.createTreeWalker(node, NodeFilter.SHOW_TEXT);
    let text: Text | null = null;
    for (let next = walker.nextNode(); next !== null; next = walker.nextNode()) {
      if (part === null || next.textContent!.includes(part)) {
        text = next as Text;
        break;
      }
    }
    if (text === null) throw new Error(`"${part}" is in no text node of "${node.textContent}"`);
    const piece = part ?? text.textContent!;
    const start = text.textContent!.indexOf(piece);
    const range = document.createRange();
    const box = (from: number, to: number) => {
      range.setStart(text, from);
      range.setEnd(text, to);
      return range.getBoundingClientRect();
    };
    const whole = box(start, start + piece.length);
    return {
      first: box(start, start + 1).left,
      last: box(start + piece.length - 1, start + piece.length).left,
      left: whole.left,
      right: whole.right,
    };
  }, part ?? null);
