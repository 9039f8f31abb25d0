"use client";

import { RotateCcw, TriangleAlert } from "lucide-react";
import { useTranslation, type TranslationKey } from "@/i18n";
import { FAILURE_SUMMARY } from "@/lib/replyRequest";
import { useAppStore, type Message } from "@/store";

/** What a reply that did not end well says of itself: its failure, or how else it ended. */
export function endNotice(message: Pick<Message, "failure" | "state" | "isStreaming">): { summary: TranslationKey; detail: string } | null {
  if (message.failure) return { summary: FAILURE_SUMMARY[message.failure.kind], detail: message.failure.detail };
  if (message.isStreaming) return null;
  if (message.state === "streaming") return { summary: "replyInterrupted", detail: "" };
  if (message.state === "length") return { summary: "replyLengthLimit", detail: "" };
  if (message.state === "filtered") return { summary: "replyFiltered", detail: "" };
  return null;
}

interface ReplyFailureNoticeProps {
  /** The summary in the text table, and the server's own words (empty when it said nothing). */
  notice: { summary: TranslationKey; detail: string };
  /** Offered on the conversation's last reply only: a retry answers again from there. */
  onRetry?: () => void;
}

/** Why a model's reply ended early: the summary in the user's language, the server's own words, and Retry. */
export function ReplyFailureNotice({ notice, onRetry }: ReplyFailureNoticeProps) {
  const { t } = useTranslation();
  const isTyping = useAppStore((state) => onRetry !== undefined && state.isTyping);
  return (
    <div data-testid="reply-failure" role="alert" className="mt-2 flex flex-col gap-1 rounded-lg border border-[#EF4444]/40 bg-[#EF4444]/10 px-3 py-2 text-xs">
      <p className="flex items-center gap-1.5 font-medium text-[#EF4444]">
        <TriangleAlert size={13} className="shrink-0" />
        {t(notice.summary)}
      </p>
      {notice.detail && (
        <p data-testid="reply-failure-detail" dir="auto" className="break-words text-muted-foreground">
          {notice.detail}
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
