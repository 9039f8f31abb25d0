"use client";

import { Check, Copy, Pencil, RefreshCw, ThumbsDown, ThumbsUp } from "lucide-react";
import { memo, type ReactNode } from "react";
import { useTranslation } from "@/i18n";
import { cn, formatTime } from "@/lib/utils";
import { useAppStore } from "@/store";
import { DirectionMenu, type DirectionChoice } from "./DirectionMenu";

export type Feedback = "up" | "down" | null;

interface MessageActionsProps {
  isUser: boolean;
  isLast: boolean;
  /** False while the message is open in the editor or still streaming: the time shows alone. */
  showButtons: boolean;
  timestamp: Date;
  copied: boolean;
  feedback: Feedback;
  onCopy: () => void;
  onEdit: () => void;
  onRegenerate: () => void;
  onFeedback: (feedback: "up" | "down") => void;
  /** A reply's text direction, and how to change it. */
  direction: DirectionChoice;
  onDirection: (direction: DirectionChoice) => void;
}

interface ActionProps {
  title: string;
  isUser: boolean;
  disabled?: boolean;
  onClick: () => void;
  children: ReactNode;
}

// The icons that never change are made once: a row whose edit button follows the typing state
// then draws that one button again, not its icon nor the copy button beside it.
const COPY = <Copy size={13} />;
const PENCIL = <Pencil size={13} />;
const REFRESH = <RefreshCw size={13} />;

const Action = memo(function Action({ title, isUser, disabled, onClick, children }: ActionProps) {
  return (
    <button
      type="button"
      title={title}
      disabled={disabled}
      onClick={onClick}
      className={cn(
        "rounded-md p-1 text-muted-foreground transition-colors disabled:opacity-50",
        isUser ? "hover:bg-white/10" : "hover:bg-surface-hover",
      )}
    >
      {children}
    </button>
  );
});

/**
 * The time and the buttons under a message, shown while the pointer is over its row. Only the
 * rows whose buttons wait for a reply (a user's edit, the last reply's regenerate) follow the
 * typing state: a reply starting or ending leaves every other row alone.
 */
export const MessageActions = memo(function MessageActions(props: MessageActionsProps) {
  const { isUser, isLast, showButtons, timestamp, copied, feedback, onCopy, onEdit, onRegenerate, onFeedback, direction, onDirection } =
    props;
  const { t } = useTranslation();
  const waits = showButtons && (isUser || isLast);
  const isTyping = useAppStore((state) => waits && state.isTyping);

  return (
    <div
      data-testid="message-actions"
      className={cn(
        "mt-1 flex items-center gap-0.5 opacity-0 transition-opacity duration-200 group-focus-within:opacity-100 group-hover:opacity-100",
        isUser ? "justify-end" : "justify-start px-1",
      )}
    >
      {/* An English time, read left to right in both layouts. */}
      <span dir="ltr" className="px-1 text-[10px] text-muted-foreground">
        {formatTime(timestamp)}
      </span>
      {showButtons && (
        <Action title={t("copy")} isUser={isUser} onClick={onCopy}>
          {copied ? <Check size={13} className={isUser ? "text-[#4ADE80]" : "text-[#22C55E]"} /> : COPY}
        </Action>
      )}
      {showButtons && isUser && (
        <Action title={t("editMessage")} isUser disabled={isTyping} onClick={onEdit}>
          {PENCIL}
        </Action>
      )}
      {showButtons && !isUser && isLast && (
        <Action title={t("regenerate")} isUser={false} disabled={isTyping} onClick={onRegenerate}>
          {REFRESH}
        </Action>
      )}
      {showButtons && !isUser && (
        <>
          <Action title={t("good")} isUser={false} onClick={() => onFeedback("up")}>
            <ThumbsUp size={13} className={cn(feedback === "up" && "text-[#22C55E]")} fill={feedback === "up" ? "currentColor" : "none"} />
          </Action>
          <Action title={t("bad")} isUser={false} onClick={() => onFeedback("down")}>
            <ThumbsDown size={13} className={cn(feedback === "down" && "text-[#EF4444]")} fill={feedback === "down" ? "currentColor" : "none"} />
          </Action>
          <DirectionMenu value={direction} onChange={onDirection} />
        </>
      )}
    </div>
  );
});
