// The Markdown pipeline of a reply: the GitHub extensions and math, KaTeX, then the direction
// pass, which sees KaTeX's output as the isolated formulas it is.
import remarkGfm from "remark-gfm";
import type { PluggableList } from "unified";
import { rehypeDirection } from "./rehypeDirection";
import { showBrokenMath, wrapMath } from "./rehypeMath";
import type { Direction } from "./textDirection";

type MathModule = typeof import("./replyMath");
let math: MathModule | null = null;
let loading: Promise<MathModule> | null = null;

/**
 * Loads KaTeX once, when first asked (by the signed-in workspace as it first draws, not when
 * it is fetched ahead on the sign-in page); the same promise each time, for React's `use`.
 */
export function loadReplyMath(): Promise<MathModule> {
  if (loading === null) {
    loading = import("./replyMath").then((loaded) => (math = loaded));
    // KaTeX's copy handler makes a copied selection that holds a formula give its TeX source;
    // it listens on the document, which tests outside a browser do not have.
    if (typeof document !== "undefined") void import("katex/contrib/copy-tex");
  }
  return loading;
}

// Arabic words inside a formula are drawn, not warned about.
const katexOptions = { strict: "ignore" as const };

const withoutMath: PluggableList = [remarkGfm];
let withMath: PluggableList | null = null;

/** The remark plugins: the GitHub extensions, and the math syntax for a text with formulas once KaTeX is here. */
export function replyRemarkPlugins(hasMath = true): PluggableList {
  if (!hasMath || math === null) return withoutMath;
  return (withMath ??= [remarkGfm, math.remarkMath]);
}

/**
 * The rehype plugins for a document whose blocks fall back to `fallback`, or all read `force`;
 * KaTeX's passes for a text with formulas.
 */
export function replyRehypePlugins(fallback: Direction, force?: Direction, hasMath = true): PluggableList {
  const direction: PluggableList = [[rehypeDirection, { fallback, force }]];
  return hasMath && math ? [wrapMath, [math.rehypeKatex, katexOptions], showBrokenMath, ...direction] : direction;
}
