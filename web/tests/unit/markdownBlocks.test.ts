import { describe, expect, it } from "vitest";
import { markdownBlocks } from "@/lib/markdownBlocks";

describe("markdownBlocks", () => {
  it.each([
    ["one paragraph", "A palm.", ["A palm."]],
    ["paragraphs", "One.\n\nTwo.\n\nThree.", ["One.\n", "Two.\n", "Three."]],
    ["a blank line inside fenced code", "```ts\nconst a = 1;\n\nconst b = 2;\n```\n\nAfter.", ["```ts\nconst a = 1;\n\nconst b = 2;\n```\n", "After."]],
    ["a longer closing fence, and tildes", "~~~~\nx\n\ny\n~~~~~\n\nz", ["~~~~\nx\n\ny\n~~~~~\n", "z"]],
    ["a fence still open while it streams", "Text.\n\n```py\nprint(1)\n\nprint(2)", ["Text.\n", "```py\nprint(1)\n\nprint(2)"]],
    ["an indented continuation of a list item", "1. one\n\n   more of one\n\n2. two", ["1. one\n\n   more of one\n", "2. two"]],
    ["Arabic text", "نخلة.\n\nتمر.", ["نخلة.\n", "تمر."]],
  ])("%s", (_, text, blocks) => {
    expect(markdownBlocks(text)).toEqual(blocks);
    expect(markdownBlocks(text).join("\n")).toBe(text);
  });
});
