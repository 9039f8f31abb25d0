"use client";

import { Hourglass } from "lucide-react";
import { useTranslation } from "@/i18n";
import { useAppStore } from "@/store";

/** While a reply waits as its server asked (a 429's Retry-After), how long; nothing otherwise. */
export function ReplyWaitNotice({ messageId }: { messageId: string }) {
  const { t } = useTranslation();
  const seconds = useAppStore((state) => state.pendingReplies[messageId]?.waitSeconds);
  if (seconds === undefined) return null;
  return (
    <p data-testid="reply-wait" role="status" className="mt-2 flex items-center gap-1.5 text-xs text-muted-foreground">
      <Hourglass size={13} className="shrink-0" />
      {t("serverAsksToWait").replace("{seconds}", String(seconds))}
    </p>
  );
}
