"use client";

import { motion } from "motion/react";
import { cn } from "@/lib/utils";

const KNOB_SPRING = { type: "spring", stiffness: 500, damping: 30, mass: 1 } as const;

interface ToggleProps {
  checked: boolean;
  onChange: (checked: boolean) => void;
  /** Id of the element that names the switch. */
  labelledBy: string;
}

/** An on/off switch; the knob sits at fixed px offsets from the left edge in both directions. */
export function Toggle({ checked, onChange, labelledBy }: ToggleProps) {
  return (
    <button
      type="button"
      role="switch"
      aria-checked={checked}
      aria-labelledby={labelledBy}
      onClick={() => onChange(!checked)}
      className={cn(
        "relative h-6 w-11 shrink-0 rounded-full transition-colors duration-150",
        checked ? "bg-brand-secondary" : "bg-muted",
      )}
    >
      <motion.span
        data-testid="toggle-knob"
        className="absolute top-1 left-0 size-4 rounded-full bg-white shadow-sm"
        initial={false}
        animate={{ x: checked ? 22 : 2 }}
        transition={KNOB_SPRING}
      />
    </button>
  );
}
