"use client";

import { motion } from "motion/react";
import { memo, type RefObject } from "react";
import { useAutoScroll, type Follow } from "@/hooks/useAutoScroll";
import { useMessageWindow } from "@/hooks/useMessageWindow";
import { useSearchHitView } from "@/hooks/useSearchHitView";
import { useTranslation } from "@/i18n";
import { useSearchHit } from "@/lib/history/searchHit";
import { useAppStore, type AppState, type Message } from "@/store";
import { MessageItem } from "./MessageItem";
import { TypingIndicator } from "./TypingIndicator";

const NONE: Message[] = [];

/** A model's reply that has not sent a word yet: the typing dots stand in its place. */
const awaitsFirstText = (message: Message) =>
  message.isStreaming && message.modelReply !== undefined && message.content === "" && !message.reasoning;

/** The active conversation's messages, or none. */
export const selectActiveMessages = (state: AppState): Message[] =>
  state.conversations.find((c) => c.id === state.activeConversationId)?.messages ?? NONE;

interface MessageListProps {
  /** The scroll area the list lies in. */
  area: RefObject<HTMLElement | null>;
  /** The end marker, target of the automatic scrolling. */
  end: RefObject<HTMLDivElement | null>;
  /** Whether the view follows a growing reply (the view notes the reader's scrolling in it). */
  follow: RefObject<Follow>;
}

/**
 * The active conversation's messages, oldest first, then the typing indicator and the end
 * marker. A long conversation draws its newest messages and earlier ones as the reader scrolls
 * up to them.
 */
export const MessageList = memo(function MessageList({ area, end, follow }: MessageListProps) {
  const messages = useAppStore(selectActiveMessages);
  const conversationId = useAppStore((state) => state.activeConversationId);
  const isTyping = useAppStore((state) => state.isTyping);
  const { t } = useTranslation();
  const last = messages.at(-1);
  const hitId = useSearchHit(conversationId);
  const hitIndex = hitId === null ? -1 : messages.findIndex((m) => m.id === hitId);
  const hit = hitIndex >= 0 ? hitId : null;
  const first = useMessageWindow(messages.length, conversationId, area, hit === null ? null : hitIndex);
  useAutoScroll(end, follow, conversationId, messages.length, isTyping, last?.isStreaming ?? false, last?.content ?? "", last?.reasoning?.length ?? 0);
  // After the scroll to the end above, in the same commit: the hit's own scroll, instant, wins.
  useSearchHitView(area, hit);

  // A streaming reply shows its own cursor instead of the dots.
  const showTyping = isTyping && !messages.some((m) => m.isStreaming);
  return (
    // A log: assistive technology reads out what is added. While a reply is being written the
    // list is busy, so the reply is read once, when it is complete, not piece by piece.
    <motion.div
      role="log"
      aria-label={t("messages")}
      aria-busy={isTyping}
      data-testid="message-list"
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      className="mx-auto flex w-full max-w-3xl flex-col gap-1 py-6"
    >
      {messages.slice(first).map((message) =>
        awaitsFirstText(message) ? (
          <TypingIndicator key={message.id} messageId={message.id} />
        ) : (
          <MessageItem
            key={message.id}
            message={message}
            isLast={message === last && message.role === "assistant"}
            isHit={message.id === hit}
          />
        ),
      )}
      {showTyping && <TypingIndicator />}
      <div ref={end} data-testid="message-end" />
    </motion.div>
  );
});
