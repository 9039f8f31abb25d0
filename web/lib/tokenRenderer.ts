import { createElement, type CSSProperties, type ReactNode } from "react";
import { createStyleObject } from "react-syntax-highlighter/dist/esm/create-element";

type Stylesheet = Record<string, CSSProperties>;

/** A node of the highlighter's token tree. */
export interface TokenNode {
  type: "element" | "text";
  value?: string | number;
  tagName?: unknown;
  properties?: { className?: string[]; style?: CSSProperties; [name: string]: unknown };
  children?: TokenNode[];
}

type Renderer = (props: { rows: TokenNode[] }) => ReactNode;

/**
 * Draws the highlighter's tokens exactly as its own renderer does, with inline styles from the
 * style sheet. Its own renderer gathers the sheet's class names afresh for every token, which
 * made a 60-line block cost over 100 ms a render; here they are gathered once per sheet, and a
 * token's style once per list of classes.
 *
 * Each call of the returned function makes a renderer for one block that hands back the
 * elements of its previous drawing for tokens that are unchanged at the same place, so that
 * React skips them: a block being written redraws only its end.
 */
export function tokenRenderer(stylesheet: Stylesheet): () => Renderer {
  const sheetClasses = new Set(Object.keys(stylesheet).flatMap((selector) => selector.split(".")));
  const styles = new Map<string, CSSProperties>();
  const styleOf = (classNames: string[]) => {
    const key = classNames.join(" ");
    let style = styles.get(key);
    if (style === undefined) {
      style = createStyleObject(classNames, {}, stylesheet);
      styles.set(key, style);
    }
    return style;
  };

  const draw = (node: TokenNode, key: number): ReactNode => {
    if (node.type === "text") return node.value;
    if (typeof node.tagName !== "string") return undefined;
    const { className: classNames = [], style, ...properties } = node.properties ?? {};
    // Classes the sheet styles become inline styles; "token" stays as a marker.
    const kept = (classNames.includes("token") ? ["token"] : []).concat(classNames.filter((c) => !sheetClasses.has(c)));
    return createElement(
      node.tagName,
      {
        ...properties,
        key,
        className: kept.join(" ") || undefined,
        style: style ? createStyleObject(classNames, { ...style }, stylesheet) : styleOf(classNames),
      },
      node.children?.map(draw),
    );
  };
  return () => {
    let previousRows: TokenNode[] = [];
    let previousElements: ReactNode[] = [];
    return ({ rows }) => {
      const elements = rows.map((row, index) =>
        index < previousRows.length && sameToken(row, previousRows[index]) ? previousElements[index] : draw(row, index),
      );
      previousRows = rows;
      previousElements = elements;
      return elements;
    };
  };
}

const sameValue = (a: unknown, b: unknown): boolean =>
  a === b || (Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((item, i) => item === b[i]));

function sameToken(a: TokenNode, b: TokenNode): boolean {
  if (a.type !== b.type || a.value !== b.value || a.tagName !== b.tagName) return false;
  const [aProps, bProps] = [a.properties ?? {}, b.properties ?? {}];
  const keys = Object.keys(aProps);
  if (keys.length !== Object.keys(bProps).length || !keys.every((key) => sameValue(aProps[key], bProps[key]))) return false;
  const [aChildren, bChildren] = [a.children ?? [], b.children ?? []];
  return aChildren.length === bChildren.length && aChildren.every((child, i) => sameToken(child, bChildren[i]));
}
