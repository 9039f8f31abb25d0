"use client";

import { memo, useMemo, useState } from "react";
import Markdown from "react-markdown";
import remarkGfm from "remark-gfm";
import { isPlainParagraph } from "@/lib/markdown";
import { growBlocks, type GrowingBlocks } from "@/lib/markdownBlocks";
import { cn } from "@/lib/utils";
import { CodeCopyContext, type CodeCopy } from "./CodeBlock";
import { markdownElements, modelMarkdownElements } from "./markdownElements";

const remarkPlugins = [remarkGfm];
// The footnotes' heading is shown, not kept for screen readers only.
const remarkRehypeOptions = { footnoteLabelProperties: {} };

type Elements = typeof markdownElements;

/**
 * One Markdown document, drawn again only when its text changes. A few plain words (a reply's
 * first piece, often) are drawn as the paragraph Markdown makes of them, without parsing them.
 */
const MarkdownText = memo(function MarkdownText({ text, elements }: { text: string; elements: Elements }) {
  if (isPlainParagraph(text)) {
    const Paragraph = elements.p!;
    return <Paragraph>{text}</Paragraph>;
  }
  return (
    <Markdown remarkPlugins={remarkPlugins} remarkRehypeOptions={remarkRehypeOptions} components={elements}>
      {text}
    </Markdown>
  );
});

// A streaming reply's blocks are drawn in runs of this many: a run that is full and settled is
// left alone as a whole, so a frame goes through the last run's blocks only, not every block.
const RUN = 32;

const sameBlocks = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((block, i) => block === b[i]);

/** A run of blocks, each drawn again only when its own text changes. */
const BlockRun = memo(
  function BlockRun({ blocks, elements }: { blocks: readonly string[]; elements: Elements }) {
    return blocks.map((block, index) => <MarkdownText key={index} text={block} elements={elements} />);
  },
  (before, after) => before.elements === after.elements && sameBlocks(before.blocks, after.blocks),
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
function StreamingBlocks({ content, elements }: { content: string; elements: Elements }) {
  const { settled, last } = useGrowingBlocks(content);
  const runs = [];
  for (let start = 0; start <= settled.length; start += RUN) {
    const end = start + RUN;
    const blocks = end <= settled.length ? settled.slice(start, end) : [...settled.slice(start), last];
    runs.push(<BlockRun key={start} blocks={blocks} elements={elements} />);
  }
  return runs;
}

export interface MessageContentProps extends CodeCopy {
  content: string;
  isStreaming: boolean;
  /** Written by a connected model: images show as links and are never fetched. */
  fromModel?: boolean;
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
  copiedCodeId,
  onCopyCode,
}: MessageContentProps) {
  const copy = useMemo(() => ({ copiedCodeId, onCopyCode }), [copiedCodeId, onCopyCode]);
  const elements = fromModel ? modelMarkdownElements : markdownElements;
  // While it streams, block by block, so that each new piece draws only the last block again;
  // once it has ended, as one document, so that footnotes and link references find each other
  // across blocks.
  return (
    <CodeCopyContext value={copy}>
      <div className={cn("prose", isStreaming && "streaming-cursor")}>
        {isStreaming ? <StreamingBlocks content={content} elements={elements} /> : <MarkdownText text={content} elements={elements} />}
      </div>
    </CodeCopyContext>
  );
});
