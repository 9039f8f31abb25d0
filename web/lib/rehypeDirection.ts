// Each block of a reply in its own direction: paragraphs, headings, list items, quotes and table
// cells take the direction of most of their letters, and lists, quotes and tables that of their
// blocks together (a table of mostly Arabic cells lays out its columns from the right). Code,
// math and the runs that read left to right anyway are isolated and do not count.
import type { Element, ElementContent, Root, RootContent, Text } from "hast";
import { isolatedRuns, proseLetters, type Run } from "./isolatedRuns";
import { MATH_CLASS, textOf } from "./rehypeMath";
import { addLetters, majorityDirection, NO_LETTERS, type Direction, type Letters } from "./textDirection";

export interface DirectionOptions {
  /**
   * The direction of a block without a majority of its own when no block before it in the
   * document has one: that of the message's blocks before the document, else the interface's.
   */
  fallback: Direction;
  /** Set by the user for the whole message: every block reads so. */
  force?: Direction;
  /** Told the direction of the document's last block that has one (or null). */
  onLast?: (direction: Direction | null) => void;
}

// Blocks whose text decides their direction.
const TEXT_BLOCKS = new Set(["p", "h1", "h2", "h3", "h4", "h5", "h6", "li", "td", "th", "dt", "dd"]);
// Blocks that read as the blocks inside them do.
const GROUPS = new Set(["ul", "ol", "blockquote", "table"]);
const LISTS = new Set(["ul", "ol"]);
// Elements whose text is not prose: always left to right, counted for nothing.
const LEFT_TO_RIGHT = new Set(["code", "pre"]);

const isMath = (element: Element) => {
  const classes = element.properties.className;
  return Array.isArray(classes) && classes.includes(MATH_CLASS);
};

/** A block and its majority, in document order, so that ties can look at the blocks before them. */
interface Block {
  element: Element;
  direction: Direction | null;
}

// The isolated runs of a text node become <bdi dir="ltr"> around them.
function isolate(text: Text, runs: readonly Run[]): ElementContent[] | null {
  if (runs.length === 0) return null;
  const parts: ElementContent[] = [];
  let from = 0;
  for (const { start, end } of runs) {
    if (start > from) parts.push({ type: "text", value: text.value.slice(from, start) });
    parts.push({ type: "element", tagName: "bdi", properties: { dir: "ltr" }, children: [{ type: "text", value: text.value.slice(start, end) }] });
    from = end;
  }
  if (from < text.value.length) parts.push({ type: "text", value: text.value.slice(from) });
  return parts;
}

/**
 * Walks `node`'s children: isolates what reads left to right, records the blocks, and returns
 * the letters that count for the block around them.
 */
function walk(node: Root | Element, blocks: Block[]): Letters {
  let letters = NO_LETTERS;
  const children: (RootContent | ElementContent)[] = node.children;
  for (let i = 0; i < children.length; i++) {
    const child = children[i];
    if (child.type === "text") {
      const runs = isolatedRuns(child.value);
      letters = addLetters(letters, proseLetters(child.value, runs));
      const parts = isolate(child, runs);
      if (parts) {
        children.splice(i, 1, ...parts);
        i += parts.length - 1;
      }
    } else if (child.type === "element") {
      const own = element(child, blocks);
      // A list inside an item is a block of its own: its letters are not the item's.
      if (!(node.type === "element" && node.tagName === "li" && LISTS.has(child.tagName))) letters = addLetters(letters, own);
    }
  }
  return letters;
}

function element(node: Element, blocks: Block[]): Letters {
  // Code, math, and a link whose text is an address read left to right; a link with words
  // counts them.
  if (LEFT_TO_RIGHT.has(node.tagName) || isMath(node) || (node.tagName === "a" && isAddress(textOf(node)))) {
    node.properties.dir = "ltr";
    return NO_LETTERS;
  }
  const isBlock = TEXT_BLOCKS.has(node.tagName) || GROUPS.has(node.tagName);
  // Recorded before its contents: a tie looks at the blocks before it in reading order.
  const block: Block | null = isBlock ? { element: node, direction: null } : null;
  if (block) blocks.push(block);
  const letters = walk(node, blocks);
  if (block) block.direction = majorityDirection(letters);
  return letters;
}

function isAddress(text: string): boolean {
  const runs = isolatedRuns(text);
  return runs.length === 1 && runs[0].start === 0 && runs[0].end >= text.trimEnd().length;
}


/**
 * The rehype plugin: sets `dir` on every block. A block without a majority (a tie, or only
 * code and numbers) reads as the nearest block before it that has one, else as `fallback`:
 * never as one after it, so that a block drawn while the reply streams keeps its direction.
 */
export function rehypeDirection(options: DirectionOptions) {
  return (tree: Root) => {
    const blocks: Block[] = [];
    walk(tree, blocks);
    let carried = options.force ?? options.fallback;
    for (const block of blocks) {
      const own = options.force ?? block.direction;
      if (own !== null) carried = own;
      block.element.properties.dir = carried;
    }
    options.onLast?.(lastDirection(blocks));
  };
}

function lastDirection(blocks: readonly Block[]): Direction | null {
  for (let i = blocks.length - 1; i >= 0; i--) if (blocks[i].direction !== null) return blocks[i].direction;
  return null;
}
