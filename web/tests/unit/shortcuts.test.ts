import { beforeEach, describe, expect, it, vi } from "vitest";
import { handleShortcut, oppositeTheme, type KeyPress } from "@/hooks/useShortcuts";
import { useAppStore, type AppData, type Theme } from "@/store";

const state = () => useAppStore.getState();

interface Press {
  ctrl?: boolean;
  shift?: boolean;
  /** The physical key; none for a press that reports none. */
  code?: string;
  repeat?: boolean;
  isComposing?: boolean;
  keyCode?: number;
}

/** Presses a key on the real store; reports whether the browser's default was suppressed. */
function press(key: string, modifiers: Press = {}, systemDark = true): boolean {
  const event: KeyPress = {
    key,
    code: modifiers.code ?? "",
    ctrlKey: !!modifiers.ctrl,
    shiftKey: !!modifiers.shift,
    repeat: !!modifiers.repeat,
    isComposing: !!modifiers.isComposing,
    keyCode: modifiers.keyCode ?? 0,
    preventDefault: vi.fn(),
  };
  handleShortcut(event, useAppStore, () => systemDark);
  return (event.preventDefault as ReturnType<typeof vi.fn>).mock.calls.length > 0;
}

const snapshot = (): Pick<AppData, "isSidebarOpen" | "isSettingsOpen" | "theme"> & { count: number } => ({
  isSidebarOpen: state().isSidebarOpen,
  isSettingsOpen: state().isSettingsOpen,
  theme: state().theme,
  count: state().conversations.length,
});

beforeEach(() => useAppStore.setState(useAppStore.getInitialState(), true));

describe("handleShortcut", () => {
  it.each([
    ["Ctrl+B closes the sidebar", "b", { ctrl: true }, { isSidebarOpen: false }, true],
    ["Ctrl+N creates a conversation", "n", { ctrl: true }, { count: 1 }, true],
    ["Ctrl+, opens the settings panel", ",", { ctrl: true }, { isSettingsOpen: true }, true],
    ["Ctrl+Shift+N (upper-case) does nothing", "N", { ctrl: true, shift: true, code: "KeyN" }, {}, false],
    ["Ctrl+B with Caps Lock (upper-case, no Shift) does nothing", "B", { ctrl: true, code: "KeyB" }, {}, false],
    ["Ctrl+Shift+b (Caps Lock and Shift) still toggles", "b", { ctrl: true, shift: true }, { isSidebarOpen: false }, true],
    ["b without Ctrl does nothing", "b", {}, {}, false],
    ["Escape with the panel closed does nothing", "Escape", {}, {}, false],
    ["Ctrl+D without Shift does nothing", "d", { ctrl: true }, {}, false],
    ["Ctrl+Shift+D switches the dark theme to light", "D", { ctrl: true, shift: true }, { theme: "light" }, true],
    ["Ctrl+Shift+d (Caps Lock) switches too", "d", { ctrl: true, shift: true }, { theme: "light" }, true],
    // The Arabic layout gives no Latin letter: the physical key counts.
    ["Arabic layout: Ctrl+B (لا ligature) closes the sidebar", "\uFEFB", { ctrl: true, code: "KeyB" }, { isSidebarOpen: false }, true],
    ["Arabic layout: Ctrl+N (ى) creates a conversation", "ى", { ctrl: true, code: "KeyN" }, { count: 1 }, true],
    ["Arabic layout: Ctrl+, (و) opens the settings panel", "و", { ctrl: true, code: "Comma" }, { isSettingsOpen: true }, true],
    ["Arabic layout: Ctrl+Shift+D (]) switches the theme", "]", { ctrl: true, shift: true, code: "KeyD" }, { theme: "light" }, true],
    ["Arabic layout: Ctrl+Shift+B does nothing, as in a Latin layout", "\uFEF5", { ctrl: true, shift: true, code: "KeyB" }, {}, false],
    ["Arabic layout: Ctrl+D without Shift does nothing", "ي", { ctrl: true, code: "KeyD" }, {}, false],
    // Latin layouts read the character: AZERTY's comma lies on the M key, Dvorak's B on N.
    ["AZERTY: Ctrl+, on the M key opens the settings panel", ",", { ctrl: true, code: "KeyM" }, { isSettingsOpen: true }, true],
    ["Dvorak: Ctrl+B on the N key closes the sidebar", "b", { ctrl: true, code: "KeyN" }, { isSidebarOpen: false }, true],
    // A key held down repeats: the default stays suppressed, the action is not done again.
    ["a repeat of a held Ctrl+N creates nothing", "n", { ctrl: true, code: "KeyN", repeat: true }, {}, true],
    ["a repeat of a held Ctrl+B leaves the sidebar", "b", { ctrl: true, code: "KeyB", repeat: true }, {}, true],
    ["a repeat of a held Ctrl+Shift+D leaves the theme", "D", { ctrl: true, shift: true, code: "KeyD", repeat: true }, {}, true],
  ] as const)("%s", (_, key, modifiers, change, suppressed) => {
    const before = snapshot();
    expect(press(key, modifiers)).toBe(suppressed);
    expect(snapshot()).toEqual({ ...before, ...change });
  });

  it("Escape closes an open settings panel and leaves the default alone; a second Escape does nothing", () => {
    press(",", { ctrl: true });
    expect(press("Escape")).toBe(false);
    expect(state().isSettingsOpen).toBe(false);
    press("Escape");
    expect(state().isSettingsOpen).toBe(false);
  });

  it.each([
    ["the composing flag", { isComposing: true }],
    ["key code 229", { keyCode: 229 }],
  ])("an Escape that ends an input-method composition (%s) leaves the panel open", (_, composing) => {
    useAppStore.setState({ isSettingsOpen: true });
    press("Escape", composing);
    expect(state().isSettingsOpen).toBe(true);
  });

  it("reads the panel's state at the moment of the press", () => {
    useAppStore.setState({ isSettingsOpen: true });
    press("Escape", { ctrl: true });
    expect(state().isSettingsOpen).toBe(false);
  });

  it("Ctrl+N while the settings panel is open creates the active conversation behind it", () => {
    press(",", { ctrl: true });
    press("n", { ctrl: true });
    expect(state()).toMatchObject({ isSettingsOpen: true, activeConversationId: state().conversations[0].id });
  });
});

describe("oppositeTheme", () => {
  it.each<[Theme, boolean, Theme]>([
    ["dark", false, "light"],
    ["light", true, "dark"],
    ["system", true, "light"],
    ["system", false, "dark"],
  ])("%s (system dark: %s) becomes %s", (theme, systemDark, expected) => {
    expect(oppositeTheme(theme, systemDark)).toBe(expected);
  });
});
