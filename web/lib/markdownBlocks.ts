// A streaming reply grows at its end: drawn as one Markdown document, every new piece would parse
// and draw the whole reply again, each frame. Cut into its top-level blocks, only the last block
// changes, and the ones before keep their drawing.

const FENCE = /^ {0,3}(`{3,}|~{3,})/;

/**
 * The fence open after `line`, given the one open before it (null outside fenced code): a line
 * opens one with three back-ticks or tildes or more, and closes the open one with at least as
 * many of the same and nothing after them but spaces.
 */
export function fenceAfter(line: string, fence: string | null): string | null {
  const marker = FENCE.exec(line);
  if (!marker) return fence;
  if (fence === null) return marker[1];
  const closes = marker[1][0] === fence[0] && marker[1].length >= fence.length;
  return closes && line.slice(line.indexOf(marker[1]) + marker[1].length).trim() === "" ? null : fence;
}

/** Whether a fence opened in `block` is still open at its end. */
export function endsInOpenFence(block: string): boolean {
  let fence: string | null = null;
  for (const line of block.split("\n")) fence = fenceAfter(line, fence);
  return fence !== null;
}

/**
 * Cuts Markdown into top-level blocks: at a blank line outside fenced code, where the next line
 * starts at its first column (an indented one still belongs to the list item or block before).
 * The blocks joined with line ends give back the text.
 */
export function markdownBlocks(text: string): string[] {
  const lines = text.split("\n");
  const blocks: string[] = [];
  let current: string[] = [];
  let fence: string | null = null;
  lines.forEach((line, i) => {
    fence = fenceAfter(line, fence);
    current.push(line);
    const next = lines[i + 1];
    if (fence === null && line.trim() === "" && next !== undefined && /^\S/.test(next)) {
      blocks.push(current.join("\n"));
      current = [];
    }
  });
  blocks.push(current.join("\n"));
  return blocks;
}

/**
 * A streaming block longer than this without a blank line is cut into pieces of at most this
 * many characters (at a line end where there is one), each drawn on its own: the cost of drawing
 * a frame stays bounded whatever a server sends in one line. A reply that has ended is drawn as
 * one document unless it is longer than this too (see drawnInBlocks).
 */
export const LONGEST_STREAMING_BLOCK = 64 * 1024;

// A footnote's or a link reference's definition: only the whole document joins it to its uses.
const DEFINITION = /^ {0,3}\[[^\]\n]+\]:/m;

/**
 * Whether a reply is drawn block by block: while it streams, and once it has ended when it is
 * longer than one streaming block and defines no footnote or link reference. As one document a
 * reply of a megabyte takes seconds to parse, in one frame; in blocks, those drawn while it
 * streamed are kept, and a long reply loaded from the history is parsed piece by piece.
 */
export function drawnInBlocks(text: string, isStreaming: boolean): boolean {
  return isStreaming || (text.length > LONGEST_STREAMING_BLOCK && !DEFINITION.test(text));
}

function pieces(block: string): string[] {
  const out: string[] = [];
  let rest = block;
  while (rest.length > LONGEST_STREAMING_BLOCK) {
    const lineEnd = rest.lastIndexOf("\n", LONGEST_STREAMING_BLOCK - 1);
    let cut = lineEnd > 0 ? lineEnd + 1 : LONGEST_STREAMING_BLOCK;
    // Never between the halves of a surrogate pair.
    if (/[\uD800-\uDBFF]/.test(rest[cut - 1])) cut--;
    out.push(rest.slice(0, cut));
    rest = rest.slice(cut);
  }
  out.push(rest);
  return out;
}

/** A growing text cut into blocks: all but the last are settled, the last may still change. */
export interface GrowingBlocks {
  text: string;
  /** The same array from one cut to the next while no block settles. */
  settled: readonly string[];
  last: string;
}

/**
 * Cuts `text` as markdownBlocks does, reusing the cut of `before` when `text` only grew at its
 * end: a cut between blocks lies after a blank line and before a line's first character, so no
 * later character moves it, and only the text from the last block on is cut again.
 */
export function growBlocks(before: GrowingBlocks | null, text: string): GrowingBlocks {
  const reuse = before !== null && text.startsWith(before.text);
  // Where the last block starts: everything before it is settled.
  const from = reuse ? before.text.length - before.last.length : 0;
  const blocks = markdownBlocks(text.slice(from));
  blocks.push(...pieces(blocks.pop()!));
  const last = blocks.pop()!;
  const settled = reuse && blocks.length === 0 ? before.settled : [...(reuse ? before.settled : []), ...blocks];
  return { text, settled, last };
}
