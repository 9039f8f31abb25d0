"use client";

import { FileText, Image as ImageIcon, X } from "lucide-react";
import { motion } from "motion/react";
import { useTranslation } from "@/i18n";
import { formatFileSize } from "@/lib/fileSize";

interface AttachmentChipProps {
  name: string;
  /** In bytes. */
  size: number;
  isImage?: boolean;
  /** Offered above the composer's field; a sent file's chip has no remove button. */
  onRemove?: () => void;
}

const HIDDEN = { opacity: 0, scale: 0.8 };

/** A file: its kind, name and size, and a remove button while it is only picked. */
export function AttachmentChip({ name, size, isImage = false, onRemove }: AttachmentChipProps) {
  const Icon = isImage ? ImageIcon : FileText;
  const { t } = useTranslation();
  return (
    <motion.div
      data-testid="attachment-chip"
      initial={HIDDEN}
      animate={{ opacity: 1, scale: 1 }}
      exit={HIDDEN}
      className="flex items-center gap-2 rounded-xl border border-border bg-surface px-3 py-2 text-sm"
    >
      <Icon size={14} className="shrink-0 text-brand-secondary" />
      <div className="flex min-w-0 flex-col">
        <span className="max-w-[120px] truncate text-xs text-foreground">{name}</span>
        <span className="text-[10px] text-muted-foreground">{formatFileSize(size)}</span>
      </div>
      {onRemove && (
        <button
          type="button"
          data-testid="attachment-remove"
          title={t("removeFile")}
          onClick={onRemove}
          className="ms-1 text-muted-foreground transition-colors hover:text-[#EF4444]"
        >
          <X size={14} aria-hidden />
        </button>
      )}
    </motion.div>
  );
}
