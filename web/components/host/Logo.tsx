"use client";

import { useSyncExternalStore } from "react";

interface LogoProps {
  width: number;
  height: number;
  alt?: string;
  className?: string;
}

// One watch of the root element's class serves every logo on the page: a long conversation
// shows one, as the assistant's avatar, beside each reply.
const listeners = new Set<() => void>();
let observer: MutationObserver | null = null;

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  if (observer === null) {
    observer = new MutationObserver(() => listeners.forEach((notify) => notify()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
  }
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0) {
      observer?.disconnect();
      observer = null;
    }
  };
}

const isDark = () => document.documentElement.classList.contains("dark");
// The exported pages are drawn light; the browser's first render corrects it.
const isDarkOnServer = () => false;

/** The product logo in the variant of the current theme (the root element's "dark" class). */
export function Logo({ width, height, alt = "Nakhlora AI", className }: LogoProps) {
  const dark = useSyncExternalStore(subscribe, isDark, isDarkOnServer);

  return (
    // A plain image: the bundle's logos are served as they are, and it must load
    // at once with high priority rather than lazily.
    // eslint-disable-next-line @next/next/no-img-element
    <img
      src={dark ? "/DARK_LOGO.png" : "/LIGHT_LOGO.png"}
      width={width}
      height={height}
      alt={alt}
      className={className}
      loading="eager"
      fetchPriority="high"
      data-testid="logo"
    />
  );
}
