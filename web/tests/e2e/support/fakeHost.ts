// A stand-in for the desktop host's bridge, for checking the page side of the title
// bar in Chromium: it records each command and keeps a maximised flag. The real host
// is exercised by the WebDriver checks.

export const HOST_CALLS = "__e2eHostCalls";

export interface FakeHostOptions {
  maximized?: boolean;
  /** Commands whose promise is rejected the way the host refuses a command. */
  refuse?: string[];
}

/** Serialised into the page by addInitScript; must not close over anything. */
export function installFakeHost(options: FakeHostOptions & { callsName: string }): void {
  const calls: { command: string; args: unknown }[] = [];
  let maximized = options.maximized ?? false;
  (globalThis as unknown as Record<string, unknown>)[options.callsName] = calls;
  (window as unknown as Record<string, unknown>).__HOST_BRIDGE__ = {
    windowLabel: "main",
    webviewLabel: "main",
    registerCallback: () => 0,
    setMaximized: (value: boolean) => {
      maximized = value;
    },
    call(command: string, args: unknown = {}) {
      calls.push({ command, args });
      if (options.refuse?.includes(command)) {
        return Promise.reject(new Error(`Command ${command} not allowed by ACL`));
      }
      if (command === "window.toggleMaximize" || command === "window.internalToggleMaximize") {
        maximized = !maximized;
      }
      return Promise.resolve(command === "window.isMaximized" ? maximized : null);
    },
  };
}
