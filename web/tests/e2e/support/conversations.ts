import type { Page } from "@playwright/test";
import type { AppStore } from "../fixtures";

const HOUR = 3_600_000;

export interface Seed {
  title: string;
  /** Hours before `now` at which it was created. */
  created: number;
  /** Hours before `now` at which it last received a message, if later than its creation. */
  touched?: number;
}

/**
 * Creates conversations through the store's own actions at moments set on the page's clock
 * (installed by the test), oldest first, each named by its first message; then sets the
 * clock to `now` and makes the first seed the active conversation. Returns the identifiers
 * by title.
 */
export async function seedConversations(page: Page, store: AppStore, now: number, seeds: Seed[]): Promise<Record<string, string>> {
  const ids: Record<string, string> = {};
  for (const { title, created } of [...seeds].sort((a, b) => b.created - a.created)) {
    await page.clock.setSystemTime(now - created * HOUR);
    ids[title] = await store.act("createConversation");
    await store.act("addMessage", ids[title], "user", title);
  }
  for (const { title, touched } of seeds.filter((s) => s.touched !== undefined).sort((a, b) => b.touched! - a.touched!)) {
    await page.clock.setSystemTime(now - touched! * HOUR);
    await store.act("addMessage", ids[title], "assistant", "Noted.");
  }
  await page.clock.setSystemTime(now);
  // Groups are worked out as the sidebar renders: render it once more at `now`, through
  // a change of the active conversation (setting the same one again changes nothing).
  await store.act("setActiveConversation", "");
  await store.act("setActiveConversation", ids[seeds[0].title]);
  return ids;
}
