import type { LucideIcon } from "lucide-react";

/** The heading of an appearance group: a small brand-coloured icon and its name. */
export function GroupHeading({ icon: Icon, children }: { icon: LucideIcon; children: string }) {
  return (
    <h3 className="mb-3 flex items-center gap-2 text-xs font-medium text-foreground">
      <Icon size={14} className="text-brand-secondary" aria-hidden />
      {children}
    </h3>
  );
}
