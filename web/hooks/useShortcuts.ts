"use client";

import { useEffect } from "react";
import { useAppStore, type AppState, type Theme } from "@/store";

/** What the shortcuts read of a key press. */
export interface KeyPress {
  key: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  preventDefault(): void;
}

interface StoreAccess {
  getState(): Pick<AppState, "isSettingsOpen" | "theme" | "toggleSidebar" | "createConversation" | "toggleSettings" | "setTheme">;
}

/** Ctrl+Shift+D switches between dark and light; from "system", to the opposite of what the system shows. */
export function oppositeTheme(theme: Theme, systemIsDark: boolean): Theme {
  const dark = theme === "system" ? systemIsDark : theme === "dark";
  return dark ? "light" : "dark";
}

const systemIsDark = () => window.matchMedia("(prefers-color-scheme: dark)").matches;

/**
 * The page's shortcuts. Each test stands on its own. Only Ctrl is looked at, and the
 * letters match their lower-case character exactly, so Shift or Caps Lock turns Ctrl+B
 * and Ctrl+N off. Escape is left to the browser and reads the panel's state at the
 * moment of the press.
 */
export function handleShortcut(event: KeyPress, store: StoreAccess = useAppStore, isSystemDark = systemIsDark): void {
  const { key, ctrlKey } = event;
  if (ctrlKey && key === "b") {
    event.preventDefault();
    store.getState().toggleSidebar();
  }
  if (ctrlKey && key === "n") {
    event.preventDefault();
    store.getState().createConversation();
  }
  if (ctrlKey && key === ",") {
    event.preventDefault();
    store.getState().toggleSettings();
  }
  if (key === "Escape" && store.getState().isSettingsOpen) {
    store.getState().toggleSettings();
  }
  // The settings panel lists it as "Toggle dark mode"; with Shift held Caps Lock may
  // turn the letter either way, so both cases count.
  if (ctrlKey && event.shiftKey && key.toLowerCase() === "d") {
    event.preventDefault();
    const state = store.getState();
    state.setTheme(oppositeTheme(state.theme, isSystemDark()));
  }
}

/** One window key listener for the caller's lifetime; presses in text fields count too. */
export function useShortcuts(): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => handleShortcut(event);
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
}
