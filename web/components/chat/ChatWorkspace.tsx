"use client";

import { SettingsPanel } from "@/components/settings/SettingsPanel";
import { MotionRoot } from "@/components/ui/MotionRoot";
import { ChatHeader } from "./ChatHeader";
import { ConversationView } from "./ConversationView";
import { ConversationSidebar } from "./ConversationSidebar";
import { ToastStack } from "./ToastStack";

/**
 * The signed-in frame: sidebar, main column, settings layer and toasts. Loaded after
 * sign-in (see loadWorkspace), so whatever only a signed-in user needs is imported here.
 */
export default function ChatWorkspace() {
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
