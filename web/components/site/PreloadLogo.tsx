"use client";

import { preload } from "react-dom";

/**
 * Asks for the light logo in the page's head with high priority, for pages whose
 * first render shows it. A client component on purpose: a server component would
 * also run where the page is only a fallback slot (not-found), adding the preload
 * to every page.
 */
export function PreloadLogo(): null {
  preload("/LIGHT_LOGO.png", { as: "image", fetchPriority: "high" });
  return null;
}
