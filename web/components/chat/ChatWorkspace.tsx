"use client";

import { useEffect, useLayoutEffect } from "react";
import { SettingsPanel } from "@/components/settings/SettingsPanel";
import { MotionRoot } from "@/components/ui/MotionRoot";
import { useIsNarrow } from "@/hooks/useMediaQuery";
import { refreshModelConnection } from "@/lib/connection";
import { startHistory } from "@/lib/history";
import { loadReplyMath } from "@/lib/replyMarkdown";
import { useAppStore } from "@/store";
import { ChatHeader } from "./ChatHeader";
import { ConversationView } from "./ConversationView";
import { ConversationSidebar } from "./ConversationSidebar";
import { ToastStack } from "./ToastStack";

/**
 * The signed-in frame: sidebar, main column, settings layer and toasts. Loaded after
 * sign-in (see loadWorkspace), so whatever only a signed-in user needs is imported here.
 */
export default function ChatWorkspace() {
  // The saved connection decides between real and placeholder replies from the first message
  // on; in connected mode, the saved conversations come back and every change is kept. Asked
  // before the workspace is first painted rather than after, so that the host answers meanwhile.
  useLayoutEffect(() => startHistory(refreshModelConnection()), []);
  // KaTeX and its styles are asked for once the workspace first draws, after sign-in (never on
  // the sign-in page), so that they are here before the first reply with a formula.
  useEffect(() => void loadReplyMath(), []);
  const isSettingsOpen = useAppStore((state) => state.isSettingsOpen);
  const isSidebarOpen = useAppStore((state) => state.isSidebarOpen);
  const narrow = useIsNarrow();
  return (
    <MotionRoot>
      <div data-testid="chat-workspace" className="relative flex h-full w-full overflow-hidden bg-background">
        {/* What a layer covers takes neither focus nor clicks, and assistive technology skips it;
            the toasts stay outside, to be heard and dismissed over any layer. */}
        <div className="contents" inert={isSettingsOpen}>
          <ConversationSidebar />
          {/* May shrink to nothing rather than widen the row; frames the view's floating button. */}
          <main data-testid="chat-main" inert={isSidebarOpen && narrow} className="relative flex h-full min-w-0 flex-1 flex-col">
            <ChatHeader />
            <ConversationView />
          </main>
        </div>
        <SettingsPanel />
        <ToastStack />
      </div>
    </MotionRoot>
  );
}
