"use client";

import { Check, Copy } from "lucide-react";
import { createContext, memo, useContext, useId, useState, type CSSProperties } from "react";
import Highlighter from "react-syntax-highlighter/dist/esm/prism-async-light";
import oneDark from "react-syntax-highlighter/dist/esm/styles/prism/one-dark";
import { useGrammar } from "@/hooks/useGrammar";
import { useTranslation } from "@/i18n";
import { tokenRenderer } from "@/lib/tokenRenderer";
import { cn } from "@/lib/utils";

/** What the message hosting the blocks tells them: which one shows "Copied!", and how to copy. */
export interface CodeCopy {
  copiedCodeId: string | null;
  onCopyCode: (code: string, blockId: string) => void;
}

export const CodeCopyContext = createContext<CodeCopy>({ copiedCodeId: null, onCopyCode: () => {} });

// A plain block in the panel's colour; the code element inside keeps the scheme's own style.
const codeArea: CSSProperties = { margin: 0, borderRadius: 0, padding: "1rem", fontSize: "0.8rem", background: "#0D1117" };
// What the highlighter puts on its block and its code element: the unhighlighted drawing of a
// block takes the same, so that nothing moves when the highlighting arrives.
const plainArea: CSSProperties = { ...oneDark['pre[class*="language-"]'], ...codeArea };
const plainCode: CSSProperties = { whiteSpace: "pre", ...oneDark['code[class*="language-"]'] };

/**
 * Where the fence still open in a streaming block ends (the end of the text the block is parsed
 * from), or null when none is: the code that runs to there is drawn plain until its fence closes.
 */
export const OpenFenceContext = createContext<number | null>(null);
const newTokenRenderer = tokenRenderer(oneDark);

// Highlighting is the costly part of a block: done again only when its code or grammar changes,
// so a streaming message re-highlights just the block still being written.
const HighlightedCode = memo(function HighlightedCode({ language, code }: { language: string; code: string }) {
  // Until the grammar arrives (or for a language without one) the code shows plain.
  const grammar = useGrammar(language) ?? "text";
  // One renderer per block: it remembers the block's last drawing.
  const [renderTokens] = useState(newTokenRenderer);
  // With a renderer of its own the highlighter would wrap each line in an element; it must not.
  return (
    <Highlighter
      language={grammar}
      style={oneDark}
      PreTag="div"
      customStyle={codeArea}
      renderer={renderTokens}
      wrapLines={false}
    >
      {code}
    </Highlighter>
  );
});

const PANEL = "my-3 overflow-hidden rounded-xl border border-white/5";
const HEADER = "flex items-center justify-between bg-[#1E1E2E] px-4 py-2 text-xs";

/**
 * A fence still being written: its code as plain text in the panel, with neither name nor copy
 * button (highlighting it and drawing its header again at every piece cost more than the rest of
 * the reply). An empty strip holds the header's place, so the code stays where it is once the
 * fence closes and the block is highlighted.
 */
export const OpenCodeBlock = memo(function OpenCodeBlock({ language, code }: { language: string; code: string }) {
  return (
    <div className={PANEL} data-testid="open-code">
      <div aria-hidden className={HEADER}>
        <span className="invisible font-mono">{language}</span>
      </div>
      <div style={plainArea}>
        <code className={`language-${language}`} style={plainCode}>
          {code}
        </code>
      </div>
    </div>
  );
});

/** A fenced block that names a language: a header with the name and a copy button, then the code. */
export const CodeBlock = memo(function CodeBlock({ language, code }: { language: string; code: string }) {
  const { t } = useTranslation();
  const { copiedCodeId, onCopyCode } = useContext(CodeCopyContext);
  // Its own for as long as the block is drawn: two blocks alike in language and length are
  // still two blocks, and a streaming block keeps its identity as its code grows.
  const id = useId();
  const copied = copiedCodeId === id;

  return (
    <div className={PANEL}>
      <div className={HEADER}>
        <span className="font-mono text-[#9CA3AF]">{language}</span>
        <button
          type="button"
          onClick={() => onCopyCode(code, id)}
          className={cn(
            "flex items-center gap-1.5 text-[#9CA3AF] transition-colors hover:text-white",
            copied && "text-[#4ADE80] hover:text-[#4ADE80]",
          )}
        >
          {copied ? <Check size={12} /> : <Copy size={12} />}
          {copied ? t("copied") : t("copy")}
        </button>
      </div>
      <HighlightedCode language={language} code={code} />
    </div>
  );
});
