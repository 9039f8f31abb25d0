// Moving between pages: the chat page's sign-in guard, full loads against client-side
// moves (the store survives only the latter), and the not-found page.
import { AppStore, expect, test } from "./fixtures";
import { AuthPage } from "./pages/AuthPage";
import { ChatPage } from "./pages/ChatPage";
import { NotFoundPage } from "./pages/NotFoundPage";
import { ar } from "../../i18n/translations";
import { LANGUAGES } from "./support/languages";

test("a fresh start lands on the sign-in page with one history entry for / and one for /auth", async ({ page }) => {
  // The test's tab starts with an entry of its own (about:blank).
  const before = await page.evaluate(() => history.length);
  await page.goto("/");
  await expect(new AuthPage(page).root).toBeVisible();
  await expect(page).toHaveURL(/\/auth$/);
  expect(await page.evaluate(() => history.length)).toBe(before + 2);
  await page.goBack();
  // Back on / the guard sends the visitor on again.
  await expect(page).toHaveURL(/\/auth$/);
});

test("the chat page's own document shows nothing of the workspace", async ({ request }) => {
  const html = await (await request.get("/")).text();
  expect(html).not.toContain("chat-workspace");
  expect(html).not.toContain("Close sidebar");
});

test("a full load of a path that names no file shows the chat page, which leads to /auth", async ({ page }) => {
  await page.goto("/settings");
  await expect(page).toHaveURL(/\/auth$/);
  await expect(new AuthPage(page).root).toBeVisible();
});

test("a visitor who is not signed in can show /pricing and /download", async ({ page }) => {
  for (const path of ["/pricing", "/download"]) {
    await page.goto(path);
    await expect(page.locator("main")).toBeVisible();
    await expect(page).toHaveURL(new RegExp(`${path}$`));
  }
});

test("signing in keeps the store on the way to /, a reload starts a fresh one", async ({ page, store }) => {
  const auth = new AuthPage(page);
  const chat = new ChatPage(page, ar);
  await auth.goto();
  await store.setLanguage("ar");
  await auth.fill({ email: "sara@example.com", password: "secret" });
  await auth.submit.click();
  await expect(chat.userName).toHaveText("sara");
  expect(await store.read("language")).toBe("ar");

  await page.reload();
  await expect(page).toHaveURL(/\/auth$/);
  await expect(page.locator("html")).toHaveAttribute("lang", "en");
  expect(await store.read("isAuthenticated")).toBe(false);
});

for (const lang of LANGUAGES) {
  test.describe(`not-found page [${lang.code}]`, () => {
    test("shows its fixed English texts, and Go Back does nothing on the first history entry", async ({ page }) => {
      // A window opened on /404 has it as its first and only history entry.
      await page.goto("/pricing");
      const [popup] = await Promise.all([page.waitForEvent("popup"), page.evaluate(() => window.open("/404"))]);
      const notFound = new NotFoundPage(popup);
      await expect(notFound.root).toBeVisible();
      await new AppStore(popup).setLanguage(lang.code);
      await expect(popup.locator("html")).toHaveAttribute("dir", lang.dir);
      await expect(notFound.root.getByRole("heading", { level: 1 })).toHaveText("404");
      await expect(notFound.root.getByRole("heading", { level: 1 })).toHaveCSS("font-size", "72px");
      await expect(notFound.root.getByRole("heading", { level: 2 })).toHaveText("Page Not Found");
      await expect(notFound.root).toContainText("The page you're looking for doesn't exist or has been moved.");
      await expect(notFound.home).toHaveText("Go Home");
      await expect(notFound.back).toHaveText("Go Back");
      await expect(notFound.logo).toHaveAttribute("src", "/DARK_LOGO.png");

      expect(await popup.evaluate(() => history.length)).toBe(1);
      await popup.evaluate(() => ((window as unknown as { stillHere: boolean }).stillHere = true));
      await notFound.back.click();
      // Nowhere to go back to: give a navigation the time it would take, then check
      // that the same document is still shown.
      await popup.waitForTimeout(300);
      expect(await popup.evaluate(() => (window as unknown as { stillHere?: boolean }).stillHere)).toBe(true);
      await expect(popup).toHaveURL(/\/404$/);
    });

    test("Go Home leads to /, and from there to /auth when nobody is signed in", async ({ page, store }) => {
      await page.goto("/404");
      await store.setLanguage(lang.code);
      await new NotFoundPage(page).home.click();
      await expect(new AuthPage(page).root).toBeVisible();
      await expect(page).toHaveURL(/\/auth$/);
    });
  });
}

test("Go Back returns to the previous entry", async ({ page }) => {
  await new AuthPage(page).goto();
  await page.goto("/404.html");
  await new NotFoundPage(page).back.click();
  await expect(page).toHaveURL(/\/auth$/);
  await expect(new AuthPage(page).root).toBeVisible();
});
