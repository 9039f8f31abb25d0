import type {} from "@/lib/host";

/** Whether this page is shown by the desktop host: only the host installs its bridge. */
export function isInHost(): boolean {
  return typeof window !== "undefined" && window.__HOST_BRIDGE__ !== undefined;
}
