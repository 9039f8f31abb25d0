"use client";

import { ArrowDown } from "lucide-react";
import { AnimatePresence, motion } from "motion/react";
import { useAppStore } from "@/store";

const HIDDEN = { opacity: 0, y: 10 };

/** Floats over the messages while the view is scrolled up from the end. */
export function ScrollToBottomButton({ onClick }: { onClick: () => void }) {
  const show = useAppStore((state) => state.showScrollToBottom);
  return (
    <AnimatePresence>
      {show && (
        // The right edge in both reading directions.
        <motion.button
          type="button"
          title="Scroll to bottom"
          initial={HIDDEN}
          animate={{ opacity: 1, y: 0 }}
          exit={HIDDEN}
          onClick={onClick}
          className="absolute right-6 bottom-28 z-10 rounded-full border border-border bg-surface p-2.5 shadow-soft transition-shadow hover:shadow-glow"
        >
          <ArrowDown size={16} className="text-muted-foreground" />
        </motion.button>
      )}
    </AnimatePresence>
  );
}
