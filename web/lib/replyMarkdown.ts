// The Markdown pipeline of a reply: the GitHub extensions and math, KaTeX, then the direction
// pass, which sees KaTeX's output as the isolated formulas it is.
import remarkGfm from "remark-gfm";
import type { PluggableList } from "unified";
import { rehypeDirection } from "./rehypeDirection";
import { showBrokenMath, wrapMath } from "./rehypeMath";
import type { Direction } from "./textDirection";

type MathModule = typeof import("./replyMath");
let math: MathModule | null = null;

/** Resolves once KaTeX is here; the workspace waits for it before it draws (React's `use`). */
export const replyMathReady: Promise<MathModule> = import("./replyMath").then((loaded) => (math = loaded));

// Arabic words inside a formula are drawn, not warned about.
const katexOptions = { strict: "ignore" as const };

let remarkPlugins: PluggableList = [remarkGfm];

/** The remark plugins: the GitHub extensions, and math once KaTeX is here. */
export function replyRemarkPlugins(): PluggableList {
  if (math && remarkPlugins.length === 1) remarkPlugins = [remarkGfm, math.remarkMath];
  return remarkPlugins;
}

/** The rehype plugins for a document whose blocks fall back to `fallback`, or all read `force`. */
export function replyRehypePlugins(fallback: Direction, force?: Direction): PluggableList {
  const direction: PluggableList = [[rehypeDirection, { fallback, force }]];
  return math ? [wrapMath, [math.rehypeKatex, katexOptions], showBrokenMath, ...direction] : direction;
}
