"use client";

import { memo, useMemo, useState } from "react";
import Markdown from "react-markdown";
import { useReplyMath } from "@/hooks/useReplyMath";
import { useTranslation } from "@/i18n";
import { isolatedRuns, proseLetters } from "@/lib/isolatedRuns";
import { isPlainParagraph } from "@/lib/markdown";
import { drawnInBlocks, endsInOpenFence, growBlocks, type GrowingBlocks } from "@/lib/markdownBlocks";
import { carriedDirections, type Carried } from "@/lib/markdownDirection";
import { dollarMath } from "@/lib/mathDelimiters";
import { replyRehypePlugins, replyRemarkPlugins } from "@/lib/replyMarkdown";
import { majorityDirection, type Direction } from "@/lib/textDirection";
import { cn } from "@/lib/utils";
import { CodeCopyContext, OpenFenceContext, type CodeCopy } from "./CodeBlock";
import { markdownElements, modelMarkdownElements } from "./markdownElements";

// The footnotes' heading is shown, not kept for screen readers only.
const remarkRehypeOptions = { footnoteLabelProperties: {} };

type Elements = typeof markdownElements;

interface TextProps {
  text: string;
  elements: Elements;
  /** What a block without a majority of its own reads as when none before it has one. */
  fallback: Direction;
  /** The user's choice for the whole message. */
  force?: Direction;
  /** Whether KaTeX is here: until it is, formulas show as written. */
  math: boolean;
  /** A streaming block whose last fence is still open: that code is drawn plain. */
  openFence?: boolean;
}

/**
 * One Markdown document, drawn again only when its text or its directions change. A few plain
 * words (a reply's first piece, often) are drawn as the paragraph Markdown makes of them,
 * without parsing them.
 */
const MarkdownText = memo(function MarkdownText({ text, elements, fallback, force, math: mathReady, openFence = false }: TextProps) {
  const source = dollarMath(text);
  // Most blocks hold no formula: they are parsed without the math syntax and KaTeX's passes.
  const math = mathReady && source.includes("$");
  const rehypePlugins = useMemo(() => replyRehypePlugins(fallback, force, math), [fallback, force, math]);
  if (isPlainParagraph(text) && isolatedRuns(text).length === 0) {
    const Paragraph = elements.p!;
    return <Paragraph dir={force ?? majorityDirection(proseLetters(text)) ?? fallback}>{text}</Paragraph>;
  }
  return (
    <OpenFenceContext value={openFence ? source.length : null}>
      <Markdown
        remarkPlugins={replyRemarkPlugins(math)}
        rehypePlugins={rehypePlugins}
        remarkRehypeOptions={remarkRehypeOptions}
        components={elements}
      >
        {source}
      </Markdown>
    </OpenFenceContext>
  );
});

// A streaming reply's blocks are drawn in runs of this many: a run that is full and settled is
// left alone as a whole, so a frame goes through the last run's blocks only, not every block.
const RUN = 32;

const sameBlocks = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((block, i) => block === b[i]);

interface RunProps {
  blocks: readonly string[];
  /** The direction carried into each block. */
  carried: readonly Direction[];
  elements: Elements;
  force?: Direction;
  math: boolean;
  /** Whether the run's last block ends in a fence still open. */
  openLast: boolean;
}

/** A run of blocks, each drawn again only when its own text or direction changes. */
const BlockRun = memo(
  function BlockRun({ blocks, carried, openLast, ...rest }: RunProps) {
    return blocks.map((block, index) => (
      <MarkdownText key={index} text={block} fallback={carried[index]} openFence={openLast && index === blocks.length - 1} {...rest} />
    ));
  },
  (before, after) =>
    before.elements === after.elements &&
    before.openLast === after.openLast &&
    before.force === after.force &&
    before.math === after.math &&
    sameBlocks(before.blocks, after.blocks) &&
    sameBlocks(before.carried, after.carried),
);

/**
 * The blocks of a streaming text, cut again from its last block on as it grows (the cut before
 * is kept between renders; it is only ever a cache of a pure function of the text).
 */
function useGrowingBlocks(content: string): GrowingBlocks {
  const [cache] = useState<{ cut: GrowingBlocks | null }>(() => ({ cut: null }));
  return useMemo(() => (cache.cut = growBlocks(cache.cut, content)), [cache, content]);
}

/**
 * A streaming text: the finished blocks keep their drawing, only the last is parsed again. The
 * last block keeps its place when it is finished and the next one begins, so it is not drawn
 * anew from nothing.
 */
function StreamingBlocks({
  content,
  growing,
  elements,
  fallback,
  force,
  math,
}: { content: string; growing: boolean } & Omit<TextProps, "text">) {
  const { settled, last } = useGrowingBlocks(content);
  // Worked out again only when a block settles, and then for that block alone: the last block
  // carries nothing onwards yet. (A cache of a pure function of the blocks, as the cut is.)
  const [cache] = useState<{ carried: Carried | null }>(() => ({ carried: null }));
  const { carried } = useMemo(() => (cache.carried = carriedDirections(settled, fallback, cache.carried)), [cache, settled, fallback]);
  // A fence still open when the reply has ended is highlighted all the same.
  const open = growing && endsInOpenFence(last);
  const runs = [];
  for (let start = 0; start <= settled.length; start += RUN) {
    const end = start + RUN;
    const blocks = end <= settled.length ? settled.slice(start, end) : [...settled.slice(start), last];
    runs.push(
      <BlockRun
        key={start}
        blocks={blocks}
        carried={carried.slice(start, start + blocks.length)}
        elements={elements}
        force={force}
        math={math}
        openLast={open && end > settled.length}
      />,
    );
  }
  return runs;
}

export interface MessageContentProps extends CodeCopy {
  content: string;
  isStreaming: boolean;
  /** Written by a connected model: images show as links and are never fetched. */
  fromModel?: boolean;
  /** The direction the user chose for the message; each block finds its own without one. */
  direction?: Direction;
}

/**
 * An assistant message's text drawn as Markdown with the GitHub extensions. Raw HTML shows as
 * its characters and unsafe link addresses are emptied (the renderer's defaults); a streaming
 * message is followed by the blinking cursor.
 */
export const MessageContent = memo(function MessageContent({
  content,
  isStreaming,
  fromModel = false,
  direction,
  copiedCodeId,
  onCopyCode,
}: MessageContentProps) {
  const copy = useMemo(() => ({ copiedCodeId, onCopyCode }), [copiedCodeId, onCopyCode]);
  const elements = fromModel ? modelMarkdownElements : markdownElements;
  const fallback = useTranslation().isRTL ? "rtl" : "ltr";
  const math = useReplyMath();
  // While it streams, block by block, so that each new piece draws only the last block again;
  // once it has ended, as one document, so that footnotes and link references find each other
  // across blocks — unless it is long enough for that to hold the page (drawnInBlocks).
  return (
    <CodeCopyContext value={copy}>
      <div className={cn("prose", isStreaming && "streaming-cursor")}>
        {drawnInBlocks(content, isStreaming) ? (
          <StreamingBlocks content={content} growing={isStreaming} elements={elements} fallback={fallback} force={direction} math={math} />
        ) : (
          <MarkdownText text={content} elements={elements} fallback={fallback} force={direction} math={math} />
        )}
      </div>
    </CodeCopyContext>
  );
});
