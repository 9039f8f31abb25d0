"use client";

import { User } from "lucide-react";
import { AnimatePresence, motion } from "motion/react";
import { memo, useCallback, useState } from "react";
import { useCopyFeedback } from "@/hooks/useCopyFeedback";
import { regenerateReply, resendEdited } from "@/lib/replyFlow";
import { textDirection } from "@/lib/textDirection";
import { cn } from "@/lib/utils";
import { useAppStore, type Message } from "@/store";
import { AssistantAvatar } from "./AssistantAvatar";
import { AttachmentChip } from "./AttachmentChip";
import { MessageActions, type Feedback } from "./MessageActions";
import { MessageContent } from "./MessageContent";
import { MessageEditor } from "./MessageEditor";
import { ReplyFailureNotice, endNotice } from "./ReplyFailureNotice";
import { ReplyFooter } from "./ReplyFooter";
import { ThinkingBlock } from "./ThinkingBlock";

interface MessageItemProps {
  message: Message;
  /** Set only for the conversation's last message, and only when the assistant wrote it. */
  isLast?: boolean;
  /** The message a search opened, marked until the reader moves on. */
  isHit?: boolean;
}

const FADE = { initial: { opacity: 0 }, animate: { opacity: 1 }, exit: { opacity: 0 } };

/**
 * One message of the conversation: avatar, bubble and the actions beneath. Memoised on its
 * record and `isLast`: the store replaces only records that change, so a streaming reply
 * draws its own row again and no other.
 */
export const MessageItem = memo(function MessageItem({ message, isLast = false, isHit = false }: MessageItemProps) {
  const { id, role, content, isStreaming, timestamp, reasoning, modelReply, attachments, direction } = message;
  const notice = role === "user" ? null : endNotice(message);
  const feedback: Feedback = message.feedback ?? null;
  const isUser = role === "user";
  const [copied, copy] = useCopyFeedback<true>();
  const [copiedCodeId, copyCode] = useCopyFeedback<string>();
  const [isEditing, setIsEditing] = useState(false);
  const [editContent, setEditContent] = useState(content);

  const onCopy = useCallback(() => copy(content, true), [copy, content]);
  const onEdit = useCallback(() => {
    setEditContent(content);
    setIsEditing(true);
  }, [content]);
  const onRegenerate = useCallback(() => {
    const { activeConversationId, isTyping } = useAppStore.getState();
    if (activeConversationId && !isTyping) regenerateReply(activeConversationId, id);
  }, [id]);
  // Kept with the message, so that a saved conversation keeps it too; a second press takes it back.
  const onFeedback = useCallback(
    (mark: "up" | "down") => {
      const { activeConversationId, setMessageDetails } = useAppStore.getState();
      if (activeConversationId) setMessageDetails(activeConversationId, id, { feedback: feedback === mark ? undefined : mark });
    },
    [id, feedback],
  );

  const onDirection = useCallback(
    (choice: "auto" | "rtl" | "ltr") => {
      const { activeConversationId, setMessageDirection } = useAppStore.getState();
      if (activeConversationId) setMessageDirection(activeConversationId, id, choice);
    },
    [id],
  );

  const cancel = () => {
    setEditContent(content);
    setIsEditing(false);
  };
  const save = () => {
    const text = editContent.trim();
    const { activeConversationId, isTyping } = useAppStore.getState();
    if (!text || !activeConversationId || isTyping) return;
    setIsEditing(false);
    if (text !== content) resendEdited(activeConversationId, id, text);
  };

  // Each bubble reads in the direction of its own text: an English reply in the Arabic
  // layout keeps its full stop at the end. A reply's is worked out from its text (before the
  // answer begins, from its reasoning), since it may grow every frame. Within the user's
  // text each line keeps a direction of its own (`lines-own-direction`).
  return (
    <div
      data-testid="message-row"
      data-role={role}
      data-search-hit={isHit || undefined}
      className={cn(
        "message-enter group isolate flex gap-3 rounded-2xl px-4 py-3 transition-shadow",
        isUser ? "justify-end" : "justify-start",
        isHit && "bg-mark/40 ring-2 ring-ring",
      )}
    >
      {!isUser && <AssistantAvatar />}
      <div className={cn("flex max-w-[75%] min-w-0 flex-col", isUser && "items-end")}>
        {isUser ? (
          <div data-testid="message-bubble" dir="auto" className="rounded-2xl rounded-br-md bg-chat-user px-4 py-3 text-chat-user-text">
            <AnimatePresence mode="wait" initial={false}>
              {isEditing ? (
                <motion.div key="editor" {...FADE}>
                  <MessageEditor value={editContent} onChange={setEditContent} onSave={save} onCancel={cancel} />
                </motion.div>
              ) : (
                <motion.p key="text" {...FADE} className="text-sm leading-relaxed break-words whitespace-pre-wrap lines-own-direction">
                  {content}
                </motion.p>
              )}
            </AnimatePresence>
            {attachments && attachments.length > 0 && (
              <div data-testid="message-attachments" className="mt-2 flex flex-wrap gap-2">
                {attachments.map((file, position) => (
                  <AttachmentChip key={position} name={file.name} size={file.size} />
                ))}
              </div>
            )}
          </div>
        ) : (
          <div
            data-testid="message-bubble"
            dir={direction ?? textDirection(content || (reasoning ?? ""))}
            className={cn(
              "relative min-w-0 rounded-2xl rounded-bl-md border border-border bg-chat-ai px-4 py-3 text-chat-ai-text",
              // A shadow as tall as the bubble is painted again at every piece of a growing reply:
              // a model's reply gets its shadow once it has ended.
              !(isStreaming && modelReply !== undefined) && "bubble-shadow",
            )}
          >
            {reasoning && <ThinkingBlock text={reasoning} isThinking={isStreaming && content === ""} />}
            <MessageContent
              content={content}
              isStreaming={isStreaming}
              fromModel={modelReply !== undefined}
              direction={direction}
              copiedCodeId={copiedCodeId}
              onCopyCode={copyCode}
            />
            {notice && <ReplyFailureNotice notice={notice} onRetry={isLast ? onRegenerate : undefined} />}
          </div>
        )}
        {modelReply?.model && !isStreaming && <ReplyFooter info={modelReply} />}
        <MessageActions
          isUser={isUser}
          isLast={isLast}
          showButtons={isUser ? !isEditing : !isStreaming}
          timestamp={timestamp}
          copied={copied !== null}
          feedback={feedback}
          onCopy={onCopy}
          onEdit={onEdit}
          onRegenerate={onRegenerate}
          onFeedback={onFeedback}
          direction={direction ?? "auto"}
          onDirection={onDirection}
        />
      </div>
      {isUser && (
        <div className="mt-1 flex size-8 shrink-0 items-center justify-center rounded-full bg-brand-primary ring-2 ring-brand-primary/20">
          <User size={16} className="text-white" />
        </div>
      )}
    </div>
  );
});
