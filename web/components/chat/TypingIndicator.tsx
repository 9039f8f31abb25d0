"use client";

import { motion } from "motion/react";
import { AssistantAvatar } from "./AssistantAvatar";
import { ReplyWaitNotice } from "./ReplyWaitNotice";

/**
 * Three bouncing dots in an assistant bubble while a reply is on its way; for the reply of
 * `messageId`, with the wait its server asked for beneath them.
 */
export function TypingIndicator({ messageId }: { messageId?: string }) {
  return (
    <motion.div
      data-testid="typing-indicator"
      initial={{ opacity: 0, y: 10 }}
      animate={{ opacity: 1, y: 0 }}
      className="isolate flex gap-3 px-4 py-3"
    >
      <AssistantAvatar />
      <div className="flex flex-col">
        <div className="flex w-fit items-center gap-1.5 rounded-2xl rounded-bl-md border border-border bg-chat-ai px-4 py-3 bubble-shadow">
          <span className="typing-dot" />
          <span className="typing-dot" />
          <span className="typing-dot" />
        </div>
        {messageId && <ReplyWaitNotice messageId={messageId} />}
      </div>
    </motion.div>
  );
}
