"use client";

import { useEffect, useState } from "react";

const HANDHELD = /iphone|ipad|ipod|android/i;
const COMPACT_BELOW_PX = 768;

function isCompact(): boolean {
  return HANDHELD.test(navigator.userAgent ?? "") || window.innerWidth < COMPACT_BELOW_PX;
}

/** True on a phone or tablet, or in a window narrower than 768 px; follows resizes. */
export function useCompactLayout(): boolean {
  const [compact, setCompact] = useState(false);

  useEffect(() => {
    const update = () => setCompact(isCompact());
    update();
    window.addEventListener("resize", update);
    return () => window.removeEventListener("resize", update);
  }, []);

  return compact;
}
