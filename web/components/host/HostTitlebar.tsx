"use client";

import { Copy, Minus, Square, X } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type CSSProperties, type MouseEvent } from "react";
import { isInHost } from "./hostPresence";
import { WindowButton } from "./WindowButton";

const loadHost = () => import("@/lib/host");
type HostClient = Awaited<ReturnType<typeof loadHost>>;

/** Calls a host command once the client is loaded; a refusal shows nothing to the user. */
function run<T>(command: (host: HostClient) => Promise<T>): Promise<T | undefined> {
  return loadHost()
    .then(command)
    .catch(() => undefined);
}

/** After a toggle the window manager needs a moment before the new state can be read. */
const FOLLOW_UP_MS = 100;

const DRAG: CSSProperties = { WebkitAppRegion: "drag" } as CSSProperties;
const NO_DRAG: CSSProperties = { WebkitAppRegion: "no-drag" } as CSSProperties;

/** The host's own drag-region script handles presses whose target itself carries the marker. */
function markedAsDragRegion(target: Element): boolean {
  const value = target.getAttribute("data-drag-region");
  return value !== null && value !== "false";
}

/**
 * The frameless window's caption: product name, drag area and the window buttons.
 * Not rendered outside the desktop host.
 */
export function HostTitlebar() {
  const [inHost, setInHost] = useState(false);
  const [maximized, setMaximized] = useState(false);
  const followUp = useRef<ReturnType<typeof setTimeout>>(undefined);

  const refreshMaximized = useCallback(() => {
    void run((host) => host.isMaximized()).then((answer) => {
      // Answers may arrive in any order; the last one to arrive wins.
      if (answer !== undefined) setMaximized(answer);
    });
  }, []);

  const refreshSoon = useCallback(() => {
    clearTimeout(followUp.current);
    followUp.current = setTimeout(refreshMaximized, FOLLOW_UP_MS);
  }, [refreshMaximized]);

  const toggleMaximize = useCallback(() => {
    void run((host) => host.toggleMaximize()).then(refreshSoon);
  }, [refreshSoon]);

  useEffect(() => {
    if (!isInHost()) return;
    setInHost(true);
    refreshMaximized();
    window.addEventListener("resize", refreshMaximized);
    return () => {
      window.removeEventListener("resize", refreshMaximized);
      clearTimeout(followUp.current);
    };
  }, [refreshMaximized]);

  // Who handles a press on the bar: the host's drag-region script acts on presses
  // whose target itself carries data-drag-region (first press: drag, second press
  // of a double press: toggle) and keeps them from the page's listeners. That is
  // the bar element and, since the title area lets the mouse through, every spot
  // of the bar outside the buttons. The bar's own handler covers only what that
  // script does not: any other child that is not a window button. The two sets of
  // targets never overlap, so one press is one drag and one double press one
  // toggle. Like the host, the toggle comes on the second press rather than on
  // dblclick: a move drag started by the first press may swallow the release.
  const onMouseDown = (event: MouseEvent<HTMLDivElement>) => {
    const target = event.target as Element;
    if (event.button !== 0 || target.closest("[data-titlebar-btn]")) return;
    if (markedAsDragRegion(target)) {
      // The host toggled; read the new state without waiting for a resize.
      if (event.detail === 2) refreshSoon();
      return;
    }
    if (event.detail === 1) void run((host) => host.startDragging());
    else if (event.detail === 2) toggleMaximize();
  };

  if (!inHost) return null;

  const maximizeLabel = maximized ? "Restore" : "Maximize";
  return (
    <div
      data-drag-region="true"
      data-testid="titlebar"
      style={DRAG}
      onMouseDown={onMouseDown}
      className="flex h-8 w-full shrink-0 select-none items-center justify-between border-b border-border bg-background"
    >
      <div className="pointer-events-none flex items-center gap-2 px-3">
        <span
          data-testid="titlebar-title"
          className="text-[10px] font-medium tracking-wide text-muted-foreground"
        >
          Nakhlora AI
        </span>
      </div>
      <div className="flex h-full" style={NO_DRAG}>
        <WindowButton testId="titlebar-minimize" title="Minimize" onClick={() => void run((host) => host.minimize())}>
          <Minus size={14} strokeWidth={1.5} />
        </WindowButton>
        <WindowButton
          testId="titlebar-maximize"
          data-maximized={maximized}
          title={maximizeLabel}
          onClick={toggleMaximize}
        >
          {maximized ? (
            // Turned half a turn: the whole square stands at the upper left.
            <Copy size={11} strokeWidth={1.5} className="rotate-180" />
          ) : (
            <Square size={11} strokeWidth={1.5} />
          )}
        </WindowButton>
        <WindowButton
          testId="titlebar-close"
          title="Close"
          hover="hover:bg-[#ef4444] hover:text-white"
          onClick={() => void run((host) => host.close())}
        >
          <X size={15} strokeWidth={1.5} />
        </WindowButton>
      </div>
    </div>
  );
}
