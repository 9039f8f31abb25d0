// KaTeX and the Markdown math syntax: a part of its own, which the signed-in workspace asks for
// when it first draws, so the first documents and their scripts stay as they are.
import rehypeKatex from "rehype-katex";
import remarkMath from "remark-math";

export { rehypeKatex, remarkMath };
