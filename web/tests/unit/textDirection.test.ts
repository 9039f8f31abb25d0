import { describe, expect, it } from "vitest";
import { textDirection } from "@/lib/textDirection";

describe("textDirection", () => {
  it.each([
    ["مرحبا, world", "rtl"],
    ["Hello، مرحبا", "ltr"],
    ["**١٢٣** — ما هذا؟", "rtl"], // Arabic-Indic digits and marks are not letters
    ["1. `x = 2` ok", "ltr"],
    ["```\n// שלום\n```", "rtl"],
    ["— 42 ... !?", "auto"],
    ["", "auto"],
    ["😀 Привет", "ltr"],
  ])("%j reads %s", (text, expected) => {
    expect(textDirection(text)).toBe(expected);
  });
});
