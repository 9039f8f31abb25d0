// Math of a reply, drawn by KaTeX: each formula inside an element of its own that reads left to
// right and isolates it from the sentence around it, and a formula KaTeX cannot read shown as
// its source in the code look rather than as KaTeX's red error text.
import type { Element, ElementContent, Root } from "hast";

/** The class of the element around each formula. */
export const MATH_CLASS = "reply-math";

const classesOf = (element: Element): unknown[] =>
  Array.isArray(element.properties.className) ? element.properties.className : [];

function eachElement(node: Root | Element, visit: (element: Element, parent: Root | Element, index: number) => void) {
  node.children.forEach((child, index) => {
    if (child.type !== "element") return;
    visit(child, node, index);
    eachElement(child, visit);
  });
}

/** The text of a node and all below it. */
export const textOf = (node: ElementContent): string =>
  node.type === "text" ? node.value : node.type === "element" ? node.children.map(textOf).join("") : "";

/**
 * Before KaTeX: wraps each formula that the Markdown gave (inline `code.math-inline`, display
 * `pre > code.math-display`) in a span or a div of MATH_CLASS, which KaTeX's output then fills.
 */
export function wrapMath() {
  return (tree: Root) =>
    eachElement(tree, (element, parent, index) => {
      const classes = classesOf(element);
      const display = element.tagName === "pre" && element.children.some((c) => c.type === "element" && classesOf(c).includes("math-display"));
      if (!display && !(element.tagName === "code" && classes.includes("math-inline"))) return;
      parent.children[index] = {
        type: "element",
        tagName: display ? "div" : "span",
        properties: { className: [MATH_CLASS], dir: "ltr", dataSource: textOf(element) },
        children: [element],
      };
    });
}

/** After KaTeX: a formula it could not read becomes its source as code. */
export function showBrokenMath() {
  return (tree: Root) =>
    eachElement(tree, (element) => {
      if (!classesOf(element).includes(MATH_CLASS)) return;
      const source = String(element.properties.dataSource ?? "");
      delete element.properties.dataSource;
      const broken = element.children.some((c) => c.type === "element" && classesOf(c).includes("katex-error"));
      if (!broken) return;
      const code: Element = { type: "element", tagName: "code", properties: {}, children: [{ type: "text", value: source }] };
      element.children = [element.tagName === "div" ? { type: "element", tagName: "pre", properties: {}, children: [code] } : code];
    });
}
