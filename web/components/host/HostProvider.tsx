"use client";

import { useEffect, type ReactNode } from "react";
import { useAppStore, type FontSize } from "@/store";
import { isInHost } from "./hostPresence";

const ROOT_FONT_SIZES: Record<FontSize, string> = { small: "14px", medium: "16px", large: "18px" };
const DARK_SCHEME = "(prefers-color-scheme: dark)";

/**
 * Makes the document follow the store's theme, language and font size. Renders its
 * children unchanged and writes only to the root element and the body.
 */
export function HostProvider({ children }: { children: ReactNode }) {
  const theme = useAppStore((state) => state.theme);
  const language = useAppStore((state) => state.language);
  const fontSize = useAppStore((state) => state.fontSize);

  useEffect(() => {
    if (!isInHost()) return;
    document.documentElement.classList.add("desktop-shell");
    // How a download ended is told from any page; the listener loads after the page is up.
    void import("@/lib/downloadNotice").then(({ watchDownloads }) => watchDownloads(window.__HOST_BRIDGE__!));
  }, []);

  useEffect(() => {
    const root = document.documentElement;
    if (theme !== "system") {
      root.classList.toggle("dark", theme === "dark");
      return;
    }
    // Follow the system live; the cleanup drops the listener when the theme
    // changes, so only one exists at a time.
    const query = window.matchMedia(DARK_SCHEME);
    const apply = () => root.classList.toggle("dark", query.matches);
    apply();
    query.addEventListener("change", apply);
    return () => query.removeEventListener("change", apply);
  }, [theme]);

  useEffect(() => {
    const arabic = language === "ar";
    const root = document.documentElement;
    root.setAttribute("dir", arabic ? "rtl" : "ltr");
    root.setAttribute("lang", arabic ? "ar" : "en");
    document.body.classList.toggle("font-arabic", arabic);
    document.body.classList.toggle("font-sans", !arabic);
  }, [language]);

  useEffect(() => {
    const size = Object.hasOwn(ROOT_FONT_SIZES, fontSize) ? ROOT_FONT_SIZES[fontSize] : undefined;
    if (size) document.documentElement.style.fontSize = size;
  }, [fontSize]);

  return children;
}
