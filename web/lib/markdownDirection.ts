// The direction a streaming reply carries from its finished blocks into the next one: each of
// its top-level blocks is drawn as a document of its own, and a block without a majority of
// its own reads as the nearest one before it that has one. Worked out from the Markdown's lines
// (a line is a paragraph, an item or a table row), without the code, math and link addresses
// that do not count.
import { proseLetters } from "./isolatedRuns";
import { fenceAfter } from "./markdownBlocks";
import { majorityDirection, type Direction } from "./textDirection";

// Code spans, dollar math and the addresses of links and images.
const NOT_PROSE = /(`+)[^`][\s\S]*?\1|\$\$?[^$]+\$\$?|\]\([^)]*\)/g;

/** The direction of the last line of `markdown` outside code that has a majority, or null. */
export function lastLineDirection(markdown: string): Direction | null {
  let fence: string | null = null;
  let last: Direction | null = null;
  for (const line of markdown.split("\n")) {
    const inCode = fence !== null;
    fence = fenceAfter(line, fence);
    if (inCode || fence !== null) continue;
    last = majorityDirection(proseLetters(line.replace(NOT_PROSE, " "))) ?? last;
  }
  return last;
}

/** The directions carried through a list of blocks (see carriedDirections). */
export interface Carried {
  blocks: readonly string[];
  fallback: Direction;
  /** For each block, the direction the blocks before it carry into it; last, what all of them carry on. */
  carried: readonly Direction[];
}

/**
 * For each block, the direction the blocks before it carry into it (`fallback` before any),
 * and last what all of them carry into the block after them. Worked out only for the blocks
 * added since `before` when the list only grew: a streaming reply's blocks settle one by one.
 */
export function carriedDirections(blocks: readonly string[], fallback: Direction, before: Carried | null = null): Carried {
  const reuse =
    before !== null &&
    before.fallback === fallback &&
    before.blocks.length <= blocks.length &&
    before.blocks.every((block, i) => block === blocks[i]);
  const carried = reuse ? before.carried.slice() : [fallback];
  for (let i = carried.length - 1; i < blocks.length; i++) carried.push(lastLineDirection(blocks[i]) ?? carried[i]);
  return { blocks, fallback, carried };
}

/**
 * The direction of a line of text shown apart from any Markdown (a title, a search snippet):
 * that of most of its letters; "auto" without a majority, which lets the surrounding text's
 * direction, the interface's, decide.
 */
export function lineDirection(text: string): Direction | "auto" {
  return majorityDirection(proseLetters(text)) ?? "auto";
}
