"use client";

import { Download } from "lucide-react";
import { useTranslation } from "@/i18n";

/**
 * The sidebar's link to the download page. A plain link on purpose: following it loads
 * the page as a new document, which starts the store afresh.
 */
export function DownloadCard() {
  const { t } = useTranslation();
  return (
    <div className="px-3 pb-2">
      <a
        href="/download"
        data-testid="download-card"
        className="group flex w-full items-center gap-3 rounded-xl border border-brand-secondary/20 bg-linear-to-r from-brand-secondary/10 to-brand-accent/10 px-4 py-2.5 text-sm text-foreground transition-all duration-200 hover:border-brand-secondary/40"
      >
        <Download size={16} className="shrink-0 text-brand-secondary transition-transform group-hover:scale-110" />
        <span className="min-w-0">
          <span className="block text-xs font-medium">{t("downloadApp")}</span>
          <span className="block truncate text-[10px] text-muted-foreground">{t("downloadDesc")}</span>
        </span>
      </a>
    </div>
  );
}
