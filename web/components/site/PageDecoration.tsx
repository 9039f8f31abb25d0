import { cn } from "@/lib/utils";

/**
 * Two large, faint, blurred brand circles behind a page's card, one reaching past
 * the left edge and one past the right. `from` is how far the circles stand in from
 * the top and the bottom.
 */
export function PageDecoration({ from }: { from: "quarter" | "third" }) {
  return (
    <div aria-hidden className="pointer-events-none absolute inset-0 overflow-hidden">
      <div
        className={cn(
          "absolute -left-32 h-96 w-96 rounded-full bg-brand-secondary/5 blur-[64px]",
          from === "quarter" ? "top-1/4" : "top-1/3",
        )}
      />
      <div
        className={cn(
          "absolute -right-32 h-96 w-96 rounded-full bg-brand-accent/5 blur-[64px]",
          from === "quarter" ? "bottom-1/4" : "bottom-1/3",
        )}
      />
    </div>
  );
}
