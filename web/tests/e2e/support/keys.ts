import { expect, type Locator } from "@playwright/test";

/**
 * Sends a key that belongs to an input method's composition, in both forms engines use (the
 * composing flag, or key code 229 alone), and checks that the page left each to the input method.
 */
async function pressInComposition(field: Locator, key: "Enter" | "Escape"): Promise<void> {
  for (const init of [{ isComposing: true }, { keyCode: 229 }]) {
    const kept = await field.evaluate((element, [name, values]) => {
      const event = new KeyboardEvent("keydown", { key: name, bubbles: true, cancelable: true, ...values });
      return element.dispatchEvent(event);
    }, [key, init] as const);
    // Not cancelled: the line break, commit or cancel stays the input method's.
    expect(kept, JSON.stringify(init)).toBe(true);
  }
}

/** The Enter that confirms an input method's composition. */
export const confirmCompositionWithEnter = (field: Locator) => pressInComposition(field, "Enter");

/** The Escape that drops an input method's candidate. */
export const cancelCompositionWithEscape = (field: Locator) => pressInComposition(field, "Escape");
