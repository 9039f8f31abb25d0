"use client";

import { motion } from "motion/react";
import type { Translator } from "@/i18n";
import { cn } from "@/lib/utils";
import type { Suggestion } from "./suggestions";

// Hover and press keep the default springs; the entrance names its own timing.
const HOVER = { scale: 1.02, y: -2, transition: {} };
const PRESS = { scale: 0.98, transition: {} };

interface SuggestionCardProps {
  suggestion: Suggestion;
  position: number;
  t: Translator["t"];
  onSend: (text: string) => void;
}

/** One suggestion of the welcome screen: a click sends its description as the user's message. */
export function SuggestionCard({ suggestion, position, t, onSend }: SuggestionCardProps) {
  const { title, description, icon: Icon, look, iconColour } = suggestion;
  return (
    // The entrance is on a wrapper: on the card itself, leaving a hover would replay its delay.
    <motion.div
      initial={{ opacity: 0, y: 20 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ duration: 0.4, ease: "easeOut", delay: 0.2 + 0.08 * position }}
    >
      <motion.button
        type="button"
        data-testid="suggestion-card"
        whileHover={HOVER}
        whileTap={PRESS}
        onClick={() => onSend(t(description))}
        className={cn(
          "group h-full w-full rounded-2xl border bg-linear-to-br p-4 text-left transition-shadow duration-200 hover:shadow-soft",
          look,
        )}
      >
        <span className="mb-2 flex items-center gap-3">
          <Icon size={20} className={cn("shrink-0 transition-transform duration-200 group-hover:scale-110", iconColour)} />
          <span className="text-sm font-medium text-foreground">{t(title)}</span>
        </span>
        <span className="line-clamp-2 text-xs leading-relaxed text-muted-foreground">{t(description)}</span>
      </motion.button>
    </motion.div>
  );
}
