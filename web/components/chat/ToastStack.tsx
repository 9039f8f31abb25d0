"use client";

import { AnimatePresence, motion } from "motion/react";
import { cn } from "@/lib/utils";
import { useAppStore, type ToastType } from "@/store";

const LOOKS: Record<"success" | "error" | "info", { background: string; symbol: string }> = {
  success: { background: "bg-[#10b981]", symbol: "✓" },
  error: { background: "bg-[#ef4444]", symbol: "✕" },
  info: { background: "bg-brand-secondary", symbol: "ℹ" },
};

// Any type the stack does not know looks like "info".
const lookOf = (type: ToastType) => (type === "success" || type === "error" ? LOOKS[type] : LOOKS.info);

/**
 * The store's toasts at the bottom right (also in right-to-left), oldest on top. A click, or
 * Enter or Space on a focused toast, removes one at once; the store removes it after 3 s
 * otherwise. When one has left, the others close the gap without motion. The stack is the one
 * live region: each toast is read out once, as it arrives.
 */
export function ToastStack() {
  const toasts = useAppStore((state) => state.toasts);
  const removeToast = useAppStore((state) => state.removeToast);

  return (
    <div data-testid="toast-stack" aria-live="polite" className="fixed right-6 bottom-6 z-100 flex flex-col gap-2">
      <AnimatePresence>
        {toasts.map((toast) => {
          const look = lookOf(toast.type);
          return (
            <motion.button
              key={toast.id}
              type="button"
              data-testid="toast"
              data-type={toast.type}
              initial={{ opacity: 0, y: 20, scale: 0.95 }}
              animate={{ opacity: 1, y: 0, scale: 1 }}
              exit={{ opacity: 0, y: 10, scale: 0.95 }}
              onClick={() => removeToast(toast.id)}
              className={cn(
                "flex cursor-pointer items-center gap-2 rounded-xl px-4 py-3 text-sm font-medium text-white shadow-glow",
                look.background,
              )}
            >
              <span aria-hidden="true">{look.symbol}</span>
              <span>{toast.message}</span>
            </motion.button>
          );
        })}
      </AnimatePresence>
    </div>
  );
}
