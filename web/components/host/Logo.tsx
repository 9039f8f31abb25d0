"use client";

import { useEffect, useState } from "react";

interface LogoProps {
  width: number;
  height: number;
  alt?: string;
  className?: string;
}

/** The product logo in the variant of the current theme (the root element's "dark" class). */
export function Logo({ width, height, alt = "Nakhlora AI", className }: LogoProps) {
  const [dark, setDark] = useState(false);

  useEffect(() => {
    const root = document.documentElement;
    const read = () => setDark(root.classList.contains("dark"));
    read();
    const observer = new MutationObserver(read);
    observer.observe(root, { attributes: true, attributeFilter: ["class"] });
    return () => observer.disconnect();
  }, []);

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
