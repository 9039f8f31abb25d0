import type { ReactNode } from "react";
import { cn } from "@/lib/utils";

/**
 * A tab's heading. The tabs lay out their groups with a gap, so the heading adds
 * only what that gap lacks of 1 rem below it (`className`), never both.
 */
export function TabHeading({ children, className }: { children: ReactNode; className?: string }) {
  return <h2 className={cn("text-base font-semibold text-foreground", className)}>{children}</h2>;
}
