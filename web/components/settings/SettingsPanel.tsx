"use client";

import { AnimatePresence, motion } from "motion/react";
import { useId, useRef, useState, type ReactNode } from "react";
import { useFocusLayer } from "@/hooks/useFocusLayer";
import { useAppStore } from "@/store";
import { AboutTab } from "./AboutTab";
import { ApiTab } from "./ApiTab";
import { AppearanceTab } from "./AppearanceTab";
import { DataTab } from "./DataTab";
import { PrivacyTab } from "./PrivacyTab";
import { ProfileTab, type ProfileDraft } from "./ProfileTab";
import { SettingsHeader } from "./SettingsHeader";
import { ShortcutsTab } from "./ShortcutsTab";
import { panelId, TabList, tabId } from "./TabList";
import type { SettingsTab } from "./tabs";

const SWAP = { duration: 0.15, ease: "easeOut" } as const;

function tabContent(tab: SettingsTab, draft: ProfileDraft): ReactNode {
  switch (tab) {
    case "profile":
      return <ProfileTab {...draft} />;
    case "api":
      return <ApiTab />;
    case "appearance":
      return <AppearanceTab />;
    case "privacy":
      return <PrivacyTab />;
    case "shortcuts":
      return <ShortcutsTab />;
    case "data":
      return <DataTab />;
    case "about":
      return <AboutTab />;
  }
}

/**
 * The full-window settings layer. Stays mounted while a user is signed in, so the
 * chosen tab and the profile drafts outlive closing and reopening; it is drawn only
 * while the store says the panel is open.
 */
export function SettingsPanel() {
  const isOpen = useAppStore((state) => state.isSettingsOpen);
  const [activeTab, setActiveTab] = useState<SettingsTab>("profile");
  // Filled once from the signed-in user. These fields are where a user changes the profile, so
  // they hold what was last typed, also across closing the panel and a change made by other
  // means; a new sign-in mounts the panel, and them, afresh.
  const [editName, setEditName] = useState(() => useAppStore.getState().user?.name ?? "");
  const [editEmail, setEditEmail] = useState(() => useAppStore.getState().user?.email ?? "");
  const titleId = useId();
  const tabIds = useId();
  // The workspace below is inert while the panel is open (see ChatWorkspace).
  const dialog = useRef<HTMLDivElement>(null);
  useFocusLayer(isOpen, dialog);

  return (
    <AnimatePresence>
      {isOpen && (
        <motion.div
          key="settings"
          ref={dialog}
          tabIndex={-1}
          role="dialog"
          aria-modal="true"
          aria-labelledby={titleId}
          data-testid="settings-panel"
          initial={{ opacity: 0 }}
          animate={{ opacity: 1 }}
          exit={{ opacity: 0 }}
          className="fixed inset-0 z-50 flex flex-col bg-background text-start outline-none"
        >
          <SettingsHeader titleId={titleId} />
          <div className="flex min-h-0 flex-1 flex-col md:flex-row">
            <TabList active={activeTab} onSelect={setActiveTab} idBase={tabIds} />
            <div className="scrollbar-thin min-h-0 flex-1 overflow-y-auto">
              <div className="mx-auto max-w-2xl p-4 md:p-8">
                {/* The old tab leaves to the left before the new one comes in from the right. */}
                <AnimatePresence mode="wait" initial={false}>
                  <motion.div
                    key={activeTab}
                    role="tabpanel"
                    id={panelId(tabIds)}
                    aria-labelledby={tabId(tabIds, activeTab)}
                    // A stop of its own for the tabs whose content has no control.
                    tabIndex={0}
                    initial={{ opacity: 0, x: 10 }}
                    animate={{ opacity: 1, x: 0 }}
                    exit={{ opacity: 0, x: -10 }}
                    transition={SWAP}
                  >
                    {tabContent(activeTab, { editName, editEmail, setEditName, setEditEmail })}
                  </motion.div>
                </AnimatePresence>
              </div>
            </div>
          </div>
        </motion.div>
      )}
    </AnimatePresence>
  );
}
