import type { ButtonHTMLAttributes } from "react";
import { cn } from "@/lib/utils";

const BUTTON =
  "flex h-full w-11 items-center justify-center text-muted-foreground transition-colors duration-100 ease-[cubic-bezier(0.4,0,0.2,1)]";
const PLAIN_HOVER = "hover:bg-surface-hover hover:text-foreground";

interface WindowButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  testId: string;
  /** Hover colours; the minimise and maximise buttons take the surface hover. */
  hover?: string;
}

/** One of the title bar's window buttons; a press on it is never a drag. */
export function WindowButton({ testId, hover = PLAIN_HOVER, className, ...button }: WindowButtonProps) {
  return <button type="button" data-titlebar-btn data-testid={testId} className={cn(BUTTON, hover, className)} {...button} />;
}
