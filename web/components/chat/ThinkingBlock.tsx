"use client";

import { Brain, ChevronDown } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "@/i18n";
import { cn } from "@/lib/utils";

interface ThinkingBlockProps {
  text: string;
  /** True while the reasoning streams and the answer has not begun. */
  isThinking: boolean;
}

/**
 * A model's reasoning above its answer: open while it streams, closed once the answer starts,
 * and from the reader's first click on as the reader leaves it. Shown as plain text.
 */
export function ThinkingBlock({ text, isThinking }: ThinkingBlockProps) {
  const { t } = useTranslation();
  const [chosen, setChosen] = useState<boolean | null>(null);
  const open = chosen ?? isThinking;
  return (
    <div data-testid="thinking-block" className="mb-2 rounded-lg border border-border bg-surface-secondary/60 text-xs">
      <button
        type="button"
        aria-expanded={open}
        onClick={() => setChosen(!open)}
        className="flex w-full items-center gap-1.5 px-2.5 py-1.5 text-muted-foreground transition-colors hover:text-foreground"
      >
        <Brain size={13} className={cn("shrink-0 text-brand-secondary", isThinking && "animate-pulse")} />
        <span className="font-medium">{t("thinking")}</span>
        <ChevronDown size={13} className={cn("ms-auto shrink-0 transition-transform", open && "rotate-180")} />
      </button>
      {open && (
        <p data-testid="thinking-text" dir="auto" className="border-t border-border px-2.5 py-2 leading-relaxed break-words whitespace-pre-wrap text-muted-foreground lines-own-direction">
          {text}
        </p>
      )}
    </div>
  );
}
