import type { Page } from "@playwright/test";
import { expect, type AppStore } from "../fixtures";
import { AuthPage } from "../pages/AuthPage";
import { ChatPage } from "../pages/ChatPage";
import { LANGUAGES, type LanguageCase } from "./languages";

type RouterWindow = { next?: { router?: { push(href: string): void } } };

/**
 * Starts a test in the workspace, signed in through the store and in `lang`: only the sign-in
 * tests go through the form, with its simulated waits. The store signs in on the sign-in page
 * and the router moves on to `/` as the form does, in the same document.
 */
export async function startSignedIn(
  page: Page,
  store: AppStore,
  lang: LanguageCase = LANGUAGES[0],
  email = "sara@example.com",
): Promise<ChatPage> {
  await new AuthPage(page).goto();
  return signInThroughStore(page, store, lang, email);
}

/** Signs in through the store from the sign-in page the test is on, keeping the document. */
export async function signInThroughStore(
  page: Page,
  store: AppStore,
  lang: LanguageCase = LANGUAGES[0],
  email = "sara@example.com",
): Promise<ChatPage> {
  await new AuthPage(page).root.waitFor();
  await store.setLanguage(lang.code);
  expect(await store.act("login", email, "secret"), "the store takes the sign-in").toBe(true);
  await page.evaluate(() => {
    // The app router's instance, which Next.js keeps on window.next.
    const router = (window as unknown as RouterWindow).next?.router;
    if (!router) throw new Error("the app router is not on window.next (has Next.js moved it?)");
    router.push("/");
  });
  const chat = new ChatPage(page, lang.t);
  await chat.workspace.waitFor();
  await expect(page.locator("html")).toHaveAttribute("dir", lang.dir);
  return chat;
}
