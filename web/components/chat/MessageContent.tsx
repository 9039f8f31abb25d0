"use client";

import { memo, useMemo } from "react";
import Markdown from "react-markdown";
import remarkGfm from "remark-gfm";
import { cn } from "@/lib/utils";
import { CodeCopyContext, type CodeCopy } from "./CodeBlock";
import { markdownElements, modelMarkdownElements } from "./markdownElements";

const remarkPlugins = [remarkGfm];
// The footnotes' heading is shown, not kept for screen readers only.
const remarkRehypeOptions = { footnoteLabelProperties: {} };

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
  return (
    <CodeCopyContext value={copy}>
      <div className={cn("prose", isStreaming && "streaming-cursor")}>
        <Markdown
          remarkPlugins={remarkPlugins}
          remarkRehypeOptions={remarkRehypeOptions}
          components={fromModel ? modelMarkdownElements : markdownElements}
        >
          {content}
        </Markdown>
      </div>
    </CodeCopyContext>
  );
});
