"use client";

import { RotateCcw, TriangleAlert } from "lucide-react";
import { useTranslation } from "@/i18n";
import { FAILURE_SUMMARY } from "@/lib/replyRequest";
import { useAppStore, type ReplyFailure } from "@/store";

interface ReplyFailureNoticeProps {
  failure: ReplyFailure;
  /** Offered on the conversation's last reply only: a retry answers again from there. */
  onRetry?: () => void;
}

/** Why a model's reply ended early: the summary in the user's language, the server's own words, and Retry. */
export function ReplyFailureNotice({ failure, onRetry }: ReplyFailureNoticeProps) {
  const { t } = useTranslation();
  const isTyping = useAppStore((state) => onRetry !== undefined && state.isTyping);
  return (
    <div data-testid="reply-failure" role="alert" className="mt-2 flex flex-col gap-1 rounded-lg border border-[#EF4444]/40 bg-[#EF4444]/10 px-3 py-2 text-xs">
      <p className="flex items-center gap-1.5 font-medium text-[#EF4444]">
        <TriangleAlert size={13} className="shrink-0" />
        {t(FAILURE_SUMMARY[failure.kind])}
      </p>
      {failure.detail && (
        <p data-testid="reply-failure-detail" dir="auto" className="break-words text-muted-foreground">
          {failure.detail}
        </p>
      )}
      {onRetry && (
        <button
          type="button"
          disabled={isTyping}
          onClick={onRetry}
          className="mt-1 flex w-fit items-center gap-1 rounded-md border border-border px-2 py-1 text-foreground transition-colors hover:bg-surface-hover disabled:opacity-50"
        >
          <RotateCcw size={12} />
          {t("retry")}
        </button>
      )}
    </div>
  );
}
