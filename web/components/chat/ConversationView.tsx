"use client";

import { AnimatePresence } from "motion/react";
import { useCallback, useRef, type UIEvent } from "react";
import { newFollow, noteScroll, offersScrollToBottom, scrollToEnd, type Follow } from "@/hooks/useAutoScroll";
import { checkPickedFiles } from "@/lib/pickedFiles";
import { sendMessage, stopGeneration } from "@/lib/replyFlow";
import { useAppStore, type AppState } from "@/store";
import { Composer } from "./Composer";
import { MessageList, selectActiveMessages } from "./MessageList";
import { ScrollToBottomButton } from "./ScrollToBottomButton";
import { WelcomeScreen } from "./WelcomeScreen";

const send = (text: string, files?: File[]) => sendMessage(text, files);
const stop = () => stopGeneration();
const checkFiles = (files: File[]) => checkPickedFiles(files);

/** Whether the active conversation's saved messages are still on their way (or failed to come). */
function selectActiveLoad(state: AppState): "loading" | "failed" | null {
  const load = state.conversations.find((c) => c.id === state.activeConversationId)?.load;
  return load === undefined ? null : load === "failed" ? "failed" : "loading";
}

/**
 * The main column's content: the welcome screen or the messages, the scroll-to-bottom button
 * and the composer. It stays mounted across conversations, so the composer keeps its text.
 */
export function ConversationView() {
  const isEmpty = useAppStore((state) => selectActiveMessages(state).length === 0);
  const isTyping = useAppStore((state) => state.isTyping);
  const isReplying = useAppStore((state) => selectActiveMessages(state).some((m) => m.isStreaming));
  const loading = useAppStore(selectActiveLoad);
  const area = useRef<HTMLDivElement>(null);
  const end = useRef<HTMLDivElement>(null);
  const follow = useRef<Follow>(newFollow());

  const onScroll = useCallback((event: UIEvent<HTMLDivElement>) => {
    noteScroll(follow.current, event.currentTarget);
    const state = useAppStore.getState();
    const show = offersScrollToBottom(event.currentTarget, selectActiveMessages(state).length);
    if (show !== state.showScrollToBottom) state.setShowScrollToBottom(show);
  }, []);
  const toBottom = useCallback(() => {
    follow.current.on = true;
    scrollToEnd(end);
  }, []);

  return (
    <div data-testid="conversation-view" className="relative flex min-h-0 flex-1 flex-col">
      {/* Earlier messages put above keep the view in place by the list's own reckoning, the
          same in every engine, so the browser's own anchoring is off. */}
      <div
        ref={area}
        data-testid="scroll-area"
        onScroll={onScroll}
        className="scrollbar-thin min-h-0 flex-1 overflow-y-auto [overflow-anchor:none]"
      >
        {/* The outgoing one leaves first: the welcome screen fades, the list goes at once.
            Nothing in them animates its layout: without presenceAffectsLayout the list's presence
            context keeps its identity, so a send (which draws this view again) does not draw
            every message's animated parts again. */}
        <AnimatePresence mode="wait" presenceAffectsLayout={false}>
          {isEmpty ? <WelcomeScreen key="welcome" onSend={send} /> : <MessageList key="list" area={area} end={end} follow={follow} />}
        </AnimatePresence>
      </div>
      <ScrollToBottomButton onClick={toBottom} />
      <div className="border-t border-border pt-3 backdrop-blur-xs">
        <Composer onSend={send} isTyping={isTyping} isReplying={isReplying} onStopGeneration={stop} checkFiles={checkFiles} loading={loading} />
      </div>
    </div>
  );
}
