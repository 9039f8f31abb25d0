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

/** A fenced block that names a language: a header with the name and a copy button, then the code. */
export const CodeBlock = memo(function CodeBlock({ language, code }: { language: string; code: string }) {
  const { t } = useTranslation();
  const { copiedCodeId, onCopyCode } = useContext(CodeCopyContext);
  // Its own for as long as the block is drawn: two blocks alike in language and length are
  // still two blocks, and a streaming block keeps its identity as its code grows.
  const id = useId();
  const copied = copiedCodeId === id;

  return (
    <div className="my-3 overflow-hidden rounded-xl border border-white/5">
      <div className="flex items-center justify-between bg-[#1E1E2E] px-4 py-2 text-xs">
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
