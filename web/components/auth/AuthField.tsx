import type { LucideIcon } from "lucide-react";
import type { InputHTMLAttributes, ReactNode } from "react";
import { cn } from "@/lib/utils";

interface AuthFieldProps extends InputHTMLAttributes<HTMLInputElement> {
  id: string;
  label: string;
  icon: LucideIcon;
  /** A control inside the field at its right edge (the password's eye button). */
  trailing?: ReactNode;
}

/**
 * A labelled text field with its icon. Icon, trailing control and paddings keep
 * their physical sides in right-to-left layouts too.
 */
export function AuthField({ id, label, icon: Icon, trailing, className, ...input }: AuthFieldProps) {
  return (
    <div>
      <label htmlFor={id} className="mb-1.5 block text-xs font-medium text-foreground">
        {label}
      </label>
      <div className="relative">
        <Icon
          size={16}
          aria-hidden
          className="pointer-events-none absolute top-1/2 left-3.5 -translate-y-1/2 text-muted-foreground"
        />
        <input
          id={id}
          className={cn(
            "w-full rounded-xl border border-border bg-surface-secondary py-3 pr-4 pl-10 text-sm text-foreground",
            "transition-colors duration-150 outline-none placeholder:text-muted-foreground",
            "focus:border-brand-secondary focus:ring-2 focus:ring-brand-secondary/30",
            trailing !== undefined && "pr-12",
            className,
          )}
          {...input}
        />
        {trailing}
      </div>
    </div>
  );
}
