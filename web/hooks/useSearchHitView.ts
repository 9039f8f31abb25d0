import { useEffect, type RefObject } from "react";
import { clearSearchHit } from "@/lib/history/searchHit";

/**
 * Brings the message a search opened into the middle of the view once it is drawn, and lets go
 * of it as soon as the user types anywhere or scrolls it out of sight.
 */
/** `hitId` only once its row is drawn. */
export function useSearchHitView(area: RefObject<HTMLElement | null>, hitId: string | null): void {
  useEffect(() => {
    const root = area.current;
    const row = hitId ? root?.querySelector<HTMLElement>("[data-search-hit]") : null;
    if (!root || !row) return;
    row.scrollIntoView({ block: "center", behavior: "instant" });
    let seen = false;
    const sight = new IntersectionObserver(
      ([entry]) => {
        if (entry.isIntersecting) seen = true;
        else if (seen) clearSearchHit();
      },
      { root },
    );
    sight.observe(row);
    document.addEventListener("input", clearSearchHit, true);
    return () => {
      sight.disconnect();
      document.removeEventListener("input", clearSearchHit, true);
    };
  }, [area, hitId]);
}
