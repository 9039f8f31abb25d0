// A search snippet cut into its plain and marked pieces, from the offsets the host sends. The
// offsets come from outside the page: out of range, reversed, overlapping or unordered ones are
// mended or dropped here rather than trusted, so a bad answer never loses or repeats text.

export interface SnippetPart {
  text: string;
  marked: boolean;
}

/** `snippet` in order, each matched range (UTF-16 [start, end)) as a marked part. */
export function markedParts(snippet: string, marks: readonly (readonly [number, number])[]): SnippetPart[] {
  const ranges = marks
    .filter((m) => Array.isArray(m) && Number.isInteger(m[0]) && Number.isInteger(m[1]))
    .map(([start, end]) => [Math.max(0, start), Math.min(snippet.length, end)] as const)
    .filter(([start, end]) => start < end)
    .sort((a, b) => a[0] - b[0]);
  const parts: SnippetPart[] = [];
  let at = 0;
  for (const [start, end] of ranges) {
    if (end <= at) continue;
    const from = Math.max(start, at);
    if (from > at) parts.push({ text: snippet.slice(at, from), marked: false });
    const last = parts.at(-1);
    // Touching or overlapping marks read as one.
    if (last?.marked && from === at) last.text += snippet.slice(from, end);
    else parts.push({ text: snippet.slice(from, end), marked: true });
    at = end;
  }
  if (at < snippet.length) parts.push({ text: snippet.slice(at), marked: false });
  return parts;
}
