import type { Page } from "@playwright/test";

/**
 * Stops the page's installed clock `aheadMs` past its own time, so that timers fire only when
 * the test moves the clock on. The page's time runs while the test asks for it, and a starved
 * machine can carry it past the chosen moment: then a moment further ahead is chosen.
 */
export async function pauseClock(page: Page, aheadMs = 100): Promise<void> {
  for (let ahead = aheadMs; ; ahead *= 2) {
    const now = await page.evaluate(() => Date.now());
    try {
      await page.clock.pauseAt(now + ahead);
      return;
    } catch (error) {
      if (!String(error).includes("to the past")) throw error;
    }
  }
}
