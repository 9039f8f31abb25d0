"use client";

import { useEffect } from "react";
import { isComposing } from "@/lib/keys";
import { useAppStore, type AppState, type Theme } from "@/store";

/** What the shortcuts read of a key press. */
export interface KeyPress {
  key: string;
  /** The physical key ("KeyB"), whatever the layout makes of it. */
  code: string;
  ctrlKey: boolean;
  shiftKey: boolean;
  /** Set on the presses a key held down repeats. */
  repeat: boolean;
  isComposing: boolean;
  keyCode: number;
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

const LATIN_LETTER = /^[a-z]$/i;
const LETTER_KEY = /^Key([A-Z])$/;

/**
 * The character a shortcut goes by. In a Latin layout, the one the key gives, as it is (so
 * Caps Lock's upper case counts, and AZERTY's comma on the M key is a comma). A layout without
 * Latin letters (Arabic) gives its own characters there, and the physical key stands in: its
 * letter, upper-case while Shift is held as a Latin layout's would be, or the comma.
 */
export function shortcutCharacter({ key, code, shiftKey }: Pick<KeyPress, "key" | "code" | "shiftKey">): string {
  // Named keys ("Escape") are longer than one character.
  if (LATIN_LETTER.test(key) || key === "," || Array.from(key).length !== 1) return key;
  const letter = LETTER_KEY.exec(code)?.[1];
  if (letter !== undefined) return shiftKey ? letter : letter.toLowerCase();
  return code === "Comma" ? "," : key;
}

const systemIsDark = () => window.matchMedia("(prefers-color-scheme: dark)").matches;

/**
 * The page's shortcuts. Each test stands on its own. Only Ctrl is looked at, and the
 * letters match their lower-case character exactly, so Shift or Caps Lock turns Ctrl+B
 * and Ctrl+N off. A key held down acts once: its repeats are only kept from the browser.
 * Escape is left to the browser and reads the panel's state at the moment of the press;
 * an Escape that drops an input method's candidate is the input method's alone.
 */
export function handleShortcut(event: KeyPress, store: StoreAccess = useAppStore, isSystemDark = systemIsDark): void {
  const { ctrlKey, shiftKey } = event;
  const key = shortcutCharacter(event);
  const act = (action: () => void) => {
    event.preventDefault();
    if (!event.repeat) action();
  };
  if (ctrlKey && key === "b") act(() => store.getState().toggleSidebar());
  if (ctrlKey && key === "n") act(() => store.getState().createConversation());
  if (ctrlKey && key === ",") act(() => store.getState().toggleSettings());
  if (event.key === "Escape" && !isComposing(event) && store.getState().isSettingsOpen) {
    store.getState().toggleSettings();
  }
  // The settings panel lists it as "Toggle dark mode"; with Shift held Caps Lock may
  // turn the letter either way, so both cases count.
  if (ctrlKey && shiftKey && key.toLowerCase() === "d") {
    act(() => {
      const state = store.getState();
      state.setTheme(oppositeTheme(state.theme, isSystemDark()));
    });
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
