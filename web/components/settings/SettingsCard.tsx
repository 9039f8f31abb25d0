import type { HTMLAttributes } from "react";
import { cn } from "@/lib/utils";

/** The tabs' card: an inner panel with 1 rem padding unless `className` says otherwise. */
export function SettingsCard({ className, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return <div className={cn("rounded-xl bg-surface-secondary p-4", className)} {...rest} />;
}
