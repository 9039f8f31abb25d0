"use client";

import { useTranslation } from "@/i18n";
import type { ModelReplyInfo } from "@/store";

/** Under a connected model's reply: its name, and the tokens and their rate when the server told them. */
export function ReplyFooter({ info }: { info: ModelReplyInfo }) {
  const { t } = useTranslation();
  const parts = [info.model];
  if (info.completionTokens !== undefined) parts.push(`${info.completionTokens} ${t("tokens")}`);
  if (info.tokensPerSecond !== undefined) parts.push(`${info.tokensPerSecond.toFixed(1)} ${t("tokensPerSecond")}`);
  return (
    <p data-testid="reply-footer" dir="auto" className="mt-1 px-1 text-[10px] text-muted-foreground">
      {parts.join(" · ")}
    </p>
  );
}
