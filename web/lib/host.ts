// Client for the desktop host's window commands. Loaded on first use (dynamic
// import) so pages in an ordinary browser never fetch it.

/** The object the host installs on every page before the page's own scripts. */
export interface HostBridge {
  call(command: string, args?: Record<string, unknown>): Promise<unknown>;
  windowLabel: string;
  webviewLabel: string;
  registerCallback(callback: (payload: unknown) => void, once: boolean): number;
  /** Lets go of a registered callback; false when there was none by that id. */
  unregisterCallback(id: number): boolean;
}

declare global {
  interface Window {
    __HOST_BRIDGE__?: HostBridge;
  }
}

function bridge(): HostBridge {
  const host = window.__HOST_BRIDGE__;
  if (!host) throw new Error("not running inside the desktop host");
  return host;
}

/** Runs a window operation on the window that shows this page. */
async function windowCommand(operation: string): Promise<unknown> {
  const host = bridge();
  return host.call(`window.${operation}`, { label: host.windowLabel });
}

export async function isMaximized(): Promise<boolean> {
  return (await windowCommand("isMaximized")) === true;
}

export async function minimize(): Promise<void> {
  await windowCommand("minimize");
}

export async function toggleMaximize(): Promise<void> {
  await windowCommand("toggleMaximize");
}

export async function close(): Promise<void> {
  await windowCommand("close");
}

/** Starts a system move of the window that follows the mouse while the button is held. */
export async function startDragging(): Promise<void> {
  await windowCommand("startDragging");
}
