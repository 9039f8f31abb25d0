"use client";

import { motion } from "motion/react";
import type { ReactNode } from "react";
import { cn } from "@/lib/utils";

interface OptionTileProps {
  selected: boolean;
  onSelect: () => void;
  /** Grows a little and shows a stronger border under the pointer. */
  hoverable?: boolean;
  /** Space between the tile's stacked items. */
  className?: string;
  children: ReactNode;
}

/** One choice of an appearance group; the selected one takes the brand colour. */
export function OptionTile({ selected, onSelect, hoverable = true, className, children }: OptionTileProps) {
  return (
    <motion.button
      type="button"
      aria-pressed={selected}
      onClick={onSelect}
      whileHover={hoverable ? { scale: 1.03 } : undefined}
      whileTap={{ scale: 0.97 }}
      className={cn(
        "flex flex-col items-center justify-center rounded-xl border p-3",
        selected
          ? "border-brand-secondary bg-brand-secondary/10 text-brand-secondary"
          : cn("border-border bg-surface-secondary text-muted-foreground", hoverable && "hover:border-muted-foreground"),
        className,
      )}
    >
      {children}
    </motion.button>
  );
}
