import type { Page } from "@playwright/test";
import { expect, test, type AppStore } from "../fixtures";
import type { ChatPage } from "../pages/ChatPage";
import { ConversationPage } from "../pages/ConversationPage";
import { LANGUAGES, type LanguageCase } from "./languages";
import { startSignedIn } from "./signedIn";

export interface WorkspaceContext {
  page: Page;
  store: AppStore;
  chat: ChatPage;
  view: ConversationPage;
  lang: LanguageCase;
}

export interface WorkspaceCase {
  name: string;
  /** Installs Playwright's clock before the page loads. */
  clock?: boolean;
  /** Runs with the system's full motion: the other cases run with reduced motion. */
  motion?: boolean;
  run: (context: WorkspaceContext) => Promise<void>;
}

/** Runs each case in English and in Arabic, signed in through the store with the page in that language. */
export function inBothLanguages(title: string, cases: WorkspaceCase[]): void {
  for (const lang of LANGUAGES) {
    test.describe(`${title} [${lang.code}]`, () => {
      for (const { name, clock, motion, run } of cases) {
        test(name, async ({ page, store }) => {
          if (clock) await page.clock.install();
          if (motion) await page.emulateMedia({ reducedMotion: "no-preference" });
          const chat = await startSignedIn(page, store, lang);
          await run({ page, store, chat, view: new ConversationPage(page, lang.t), lang });
        });
      }
    });
  }
}

/** A conversation made through the store's actions, made active; returns its identifier. */
export async function conversationWith(store: AppStore, ...texts: string[]): Promise<string> {
  const id = await store.act("createConversation");
  for (const [i, text] of texts.entries()) await store.act("addMessage", id, i % 2 ? "assistant" : "user", text);
  return id;
}
