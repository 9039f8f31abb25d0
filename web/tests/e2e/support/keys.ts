import { expect, type Locator } from "@playwright/test";

/**
 * Sends the Enter that confirms an input method's composition, in both forms engines use (the
 * composing flag, or key code 229 alone), and checks that the page left each to the input method.
 */
export async function confirmCompositionWithEnter(field: Locator): Promise<void> {
  for (const init of [{ isComposing: true }, { keyCode: 229 }]) {
    const kept = await field.evaluate((element, values) => {
      const event = new KeyboardEvent("keydown", { key: "Enter", bubbles: true, cancelable: true, ...values });
      return element.dispatchEvent(event);
    }, init);
    // Not cancelled: the line break or commit stays the input method's.
    expect(kept, JSON.stringify(init)).toBe(true);
  }
}
