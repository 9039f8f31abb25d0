// The direction a text reads in, as the browser finds it for dir="auto": that of its first
// strongly directional character. Worked out here for a growing reply: under dir="auto", WebKit
// looks through the whole element again at each change inside it, which costs a long reply's
// every frame more than all its drawing.

const LETTER = /\p{L}/u;
const RIGHT_TO_LEFT =
  /[\p{Script=Arabic}\p{Script=Hebrew}\p{Script=Syriac}\p{Script=Thaana}\p{Script=Nko}\p{Script=Samaritan}\p{Script=Mandaic}\p{Script=Adlam}\p{Script=Hanifi_Rohingya}]/u;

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
