"use client";

import { useEffect } from "react";
import { SettingsPanel } from "@/components/settings/SettingsPanel";
import { MotionRoot } from "@/components/ui/MotionRoot";
import { refreshModelConnection } from "@/lib/connection";
import { ChatHeader } from "./ChatHeader";
import { ConversationView } from "./ConversationView";
import { ConversationSidebar } from "./ConversationSidebar";
import { ToastStack } from "./ToastStack";

/**
 * The signed-in frame: sidebar, main column, settings layer and toasts. Loaded after
 * sign-in (see loadWorkspace), so whatever only a signed-in user needs is imported here.
 */
export default function ChatWorkspace() {
  // The saved connection decides between real and placeholder replies from the first message on.
  useEffect(() => {
    void refreshModelConnection();
  }, []);

  return (
    <MotionRoot>
      <div data-testid="chat-workspace" className="relative flex h-full w-full overflow-hidden bg-background">
        <ConversationSidebar />
        {/* May shrink to nothing rather than widen the row; frames the view's floating button. */}
        <main data-testid="chat-main" className="relative flex h-full min-w-0 flex-1 flex-col">
          <ChatHeader />
          <ConversationView />
        </main>
        <SettingsPanel />
        <ToastStack />
      </div>
    </MotionRoot>
  );
}
