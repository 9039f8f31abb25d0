// The direction a text reads in: by the majority of its letters (a reply's blocks, titles), or
// as the browser finds it for dir="auto", by its first strongly directional character. Worked
// out here for a growing reply: under dir="auto", WebKit looks through the whole element again
// at each change inside it, which costs a long reply's every frame more than all its drawing.

const LETTER = /\p{L}/u;
const RTL_SCRIPTS =
  "\\p{Script=Arabic}\\p{Script=Hebrew}\\p{Script=Syriac}\\p{Script=Thaana}\\p{Script=Nko}\\p{Script=Samaritan}\\p{Script=Mandaic}\\p{Script=Adlam}\\p{Script=Hanifi_Rohingya}";
const RIGHT_TO_LEFT = new RegExp(`[${RTL_SCRIPTS}]`, "u");
const LETTERS = /\p{L}/gu;
const RIGHT_TO_LEFT_LETTERS = new RegExp(`(?=\\p{L})[${RTL_SCRIPTS}]`, "gu");

export type Direction = "rtl" | "ltr";

/** How many strongly directional letters of each direction a text holds. */
export interface Letters {
  rtl: number;
  ltr: number;
}

export const NO_LETTERS: Letters = { rtl: 0, ltr: 0 };

/** Counts the letters of `text` by direction; digits, marks and punctuation are not letters. */
export function countLetters(text: string): Letters {
  const all = text.match(LETTERS)?.length ?? 0;
  if (all === 0) return NO_LETTERS;
  const rtl = text.match(RIGHT_TO_LEFT_LETTERS)?.length ?? 0;
  return { rtl, ltr: all - rtl };
}

export const addLetters = (a: Letters, b: Letters): Letters => ({ rtl: a.rtl + b.rtl, ltr: a.ltr + b.ltr });

/**
 * The direction most of the letters read in: technical Arabic often opens with an English word
 * ("React مكتبة لبناء الواجهات" is right to left), so the first letter does not decide. Null
 * for a tie, and for no letters at all: the caller decides from around the text.
 */
export function majorityDirection({ rtl, ltr }: Letters): Direction | null {
  return rtl > ltr ? "rtl" : ltr > rtl ? "ltr" : null;
}

/** "rtl" or "ltr" after the first letter of `text`; "auto" while it has none. */
export function textDirection(text: string): "ltr" | "rtl" | "auto" {
  for (const character of text) {
    if (LETTER.test(character)) return RIGHT_TO_LEFT.test(character) ? "rtl" : "ltr";
  }
  return "auto";
}

/**
 * The direction of a field the user types into: "auto" once it holds text, so that it follows
 * what is typed; while it is empty, that of its placeholder, which "auto" would draw left to
 * right (an empty value has no direction of its own), away from the start of an Arabic layout.
 */
export function fieldDirection(value: string, placeholder: string): "ltr" | "rtl" | "auto" {
  return value === "" ? textDirection(placeholder) : "auto";
}
