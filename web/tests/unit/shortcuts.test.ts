import { beforeEach, describe, expect, it, vi } from "vitest";
import { handleShortcut, oppositeTheme, type KeyPress } from "@/hooks/useShortcuts";
import { useAppStore, type AppData, type Theme } from "@/store";

const state = () => useAppStore.getState();

/** Presses a key on the real store; reports whether the browser's default was suppressed. */
function press(key: string, modifiers: { ctrl?: boolean; shift?: boolean } = {}, systemDark = true): boolean {
  const event: KeyPress = { key, ctrlKey: !!modifiers.ctrl, shiftKey: !!modifiers.shift, preventDefault: vi.fn() };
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
    ["Ctrl+Shift+N (upper-case) does nothing", "N", { ctrl: true, shift: true }, {}, false],
    ["Ctrl+B with Caps Lock (upper-case, no Shift) does nothing", "B", { ctrl: true }, {}, false],
    ["Ctrl+Shift+b (Caps Lock and Shift) still toggles", "b", { ctrl: true, shift: true }, { isSidebarOpen: false }, true],
    ["b without Ctrl does nothing", "b", {}, {}, false],
    ["Escape with the panel closed does nothing", "Escape", {}, {}, false],
    ["Ctrl+D without Shift does nothing", "d", { ctrl: true }, {}, false],
    ["Ctrl+Shift+D switches the dark theme to light", "D", { ctrl: true, shift: true }, { theme: "light" }, true],
    ["Ctrl+Shift+d (Caps Lock) switches too", "d", { ctrl: true, shift: true }, { theme: "light" }, true],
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
