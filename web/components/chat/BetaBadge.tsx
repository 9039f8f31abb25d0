import { useTranslation } from "@/i18n";
import { cn } from "@/lib/utils";

/** The "BETA" badge beside the app name; the sidebar and the header differ in its size. */
export function BetaBadge({ className }: { className: string }) {
  const { t } = useTranslation();
  return (
    <span
      className={cn(
        "rounded-md bg-brand-secondary/20 px-1.5 py-0.5 font-bold tracking-wider text-brand-secondary uppercase",
        className,
      )}
    >
      {t("beta")}
    </span>
  );
}
