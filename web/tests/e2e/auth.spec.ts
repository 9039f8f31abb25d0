// The sign-in and sign-up page, each case in English and in Arabic.
import type { Page } from "@playwright/test";
import { expect, test, type AppStore } from "./fixtures";
import { AuthPage } from "./pages/AuthPage";
import { ChatPage } from "./pages/ChatPage";
import { LANGUAGES, type LanguageCase } from "./support/languages";
import { pauseClock } from "./support/clock";

// Texts the page shows in English whatever the language.
const NAME_REQUIRED = "Please enter your name";
const RESET_SENT = "Password reset email sent! (Demo)";
const TERMS = "By continuing, you agree to our Terms of Service and Privacy Policy";

const EMAIL = "sara@example.com";
const PASSWORD = "secret";

interface Context {
  page: Page;
  store: AppStore;
  auth: AuthPage;
  chat: ChatPage;
  lang: LanguageCase;
}

/** Stops the page's clock so timers fire only when a test advances it. */
const freezeClock = (page: Page) => pauseClock(page, 1000);

async function expectSignedInAs({ page, chat, store }: Context, name: string, email: string) {
  await expect(page).toHaveURL(/\/$/);
  await expect(chat.userName).toHaveText(name);
  expect((await store.read("user"))?.email).toBe(email);
  // The same store, language included, after the client-side move: the sign-out
  // button is found by its tooltip in that language.
  await expect(chat.logout).toBeVisible();
}

const CASES: { name: string; run: (c: Context) => Promise<void> }[] = [
  {
    name: "a first visit shows the sign-in form with its texts",
    async run({ page, auth, lang: { t, dir } }) {
      await expect(page.locator("html")).toHaveAttribute("dir", dir);
      await expect(auth.title).toHaveText(t.loginTitle);
      await expect(auth.subtitle).toHaveText(t.loginSubtitle);
      expect(await auth.label(auth.email)).toBe(t.email);
      expect(await auth.label(auth.password)).toBe(t.password);
      await expect(auth.email).toHaveAttribute("placeholder", t.emailPlaceholder);
      await expect(auth.password).toHaveAttribute("placeholder", t.passwordPlaceholder);
      await expect(auth.forgot).toHaveText(t.forgotPassword);
      await expect(auth.submit).toHaveText(t.login);
      await expect(auth.root.getByText(t.orContinueWith)).toBeVisible();
      await expect(auth.google).toHaveText(t.continueWithGoogle);
      await expect(auth.modeLine).toHaveText(`${t.noAccount} ${t.signup}`);
      await expect(auth.terms).toHaveText(TERMS);
      await expect(auth.name).toHaveCount(0);
      await expect(auth.error).toHaveCount(0);
      await expect(auth.apple).toHaveCount(0);
    },
  },
  {
    name: "field icons and the eye button keep their physical sides",
    async run({ auth }) {
      for (const field of [auth.email, auth.password]) {
        const input = (await field.boundingBox())!;
        const icon = (await field.locator("xpath=preceding-sibling::*[local-name()='svg']").boundingBox())!;
        expect(icon.x - input.x).toBeCloseTo(14, 0);
        await expect(field).toHaveCSS("padding-left", "40px");
      }
      await expect(auth.email).toHaveCSS("padding-right", "16px");
      await expect(auth.password).toHaveCSS("padding-right", "48px");
      const input = (await auth.password.boundingBox())!;
      const toggle = (await auth.passwordToggle.boundingBox())!;
      expect(input.x + input.width - (toggle.x + toggle.width)).toBeCloseTo(14, 0);
    },
  },
  {
    name: "the browser's own checks stop a submission before the page's steps",
    async run({ page, store, auth }) {
      const attempts = [
        { email: "", password: "", invalid: auth.email },
        { email: "not-an-address", password: PASSWORD, invalid: auth.email },
        { email: EMAIL, password: "12345", invalid: auth.password },
      ];
      for (const { email, password, invalid } of attempts) {
        await auth.fill({ email, password });
        await auth.submit.click();
        expect(await auth.valid(invalid)).toBe(false);
        // Had the submission started, its wait would be over and the user signed in.
        await page.clock.fastForward(1000);
        await expect(auth.submit).toBeEnabled();
        await expect(auth.error).toHaveCount(0);
        expect(await store.read("isAuthenticated")).toBe(false);
      }
      await expect(page).toHaveURL(/\/auth$/);
    },
  },
  {
    name: "signing in shows the loader for 800 ms, then opens the chat page",
    async run(c) {
      const { page, store, auth } = c;
      await auth.fill({ email: EMAIL, password: PASSWORD });
      await freezeClock(page);
      await auth.password.press("Enter");
      await expect(auth.spinnerIn(auth.submit)).toBeVisible();
      await expect(auth.submit).toBeDisabled();
      await expect(auth.submit).toHaveCSS("opacity", "0.7");
      // A waiting submission leaves the provider buttons usable.
      await expect(auth.google).toBeEnabled();
      await page.clock.runFor(799);
      // Not yet: the store is still signed out (the move to / itself takes a fetch).
      expect(await store.read("isAuthenticated")).toBe(false);
      await expect(auth.spinnerIn(auth.submit)).toBeVisible();
      await page.clock.runFor(1);
      await expectSignedInAs(c, "sara", EMAIL);
    },
  },
  {
    name: "sign-up mode shows the name row and its own texts",
    async run({ auth, lang: { t } }) {
      await auth.modeSwitch.click();
      await expect(auth.name).toBeVisible();
      expect(await auth.label(auth.name)).toBe(t.fullName);
      await expect(auth.name).toHaveAttribute("placeholder", t.namePlaceholder);
      await expect(auth.name).not.toHaveAttribute("required");
      await expect(auth.title).toHaveText(t.signupTitle);
      await expect(auth.subtitle).toHaveText(t.signupSubtitle);
      await expect(auth.submit).toHaveText(t.signup);
      await expect(auth.modeLine).toHaveText(`${t.haveAccount} ${t.login}`);
      await expect(auth.forgot).toHaveCount(0);
      await auth.modeSwitch.click();
      await expect(auth.name).toHaveCount(0);
      await expect(auth.title).toHaveText(t.loginTitle);
    },
  },
  {
    name: "a blank name is refused in English; a new submission clears the error and keeps the name as typed",
    async run(c) {
      const { page, store, auth } = c;
      await auth.modeSwitch.click();
      await auth.fill({ name: "   ", email: EMAIL, password: PASSWORD });
      await freezeClock(page);
      await auth.submit.click();
      await page.clock.runFor(800);
      await expect(auth.error).toHaveText(NAME_REQUIRED);
      await expect(auth.submit).toBeEnabled();
      expect(await store.read("isAuthenticated")).toBe(false);

      await auth.fill({ name: "  Sara Q  " });
      await auth.submit.click();
      await expect(auth.error).toHaveCount(0);
      await page.clock.runFor(800);
      await expectSignedInAs(c, "Sara Q", EMAIL);
      expect((await store.read("user"))?.name).toBe("  Sara Q  ");
    },
  },
  {
    name: "switching modes keeps the typed values and clears the error line",
    async run({ page, auth }) {
      await auth.modeSwitch.click();
      await auth.fill({ name: "Sara", email: EMAIL, password: PASSWORD });
      await auth.fill({ name: " " });
      await auth.submit.click();
      await page.clock.fastForward(800);
      await expect(auth.error).toBeVisible();
      await auth.modeSwitch.click();
      await expect(auth.error).toHaveCount(0);
      await expect(auth.email).toHaveValue(EMAIL);
      await expect(auth.password).toHaveValue(PASSWORD);
      await auth.modeSwitch.click();
      await expect(auth.name).toHaveValue(" ");
    },
  },
  {
    name: "Continue with Google waits 1.2 s with its loader, then signs in the Google placeholder user",
    async run(c) {
      const { page, store, auth } = c;
      await freezeClock(page);
      await auth.google.click();
      await expect(auth.spinnerIn(auth.google)).toBeVisible();
      await expect(auth.google).toBeDisabled();
      await expect(auth.google).toHaveCSS("opacity", "0.7");
      // A waiting sign-on leaves the form usable.
      await expect(auth.submit).toBeEnabled();
      await page.clock.runFor(1199);
      expect(await store.read("isAuthenticated")).toBe(false);
      await expect(auth.spinnerIn(auth.google)).toBeVisible();
      await page.clock.runFor(1);
      await expectSignedInAs(c, "Google User", "nakhlora.user@gmail.com");
    },
  },
  {
    name: "a narrow window shows Continue with Apple, which signs in the Apple placeholder user",
    async run(c) {
      const { page, auth, lang } = c;
      await page.setViewportSize({ width: 767, height: 800 });
      await expect(auth.apple).toHaveText(lang.t.continueWithApple);
      await page.setViewportSize({ width: 768, height: 800 });
      await expect(auth.apple).toHaveCount(0);
      await page.setViewportSize({ width: 700, height: 800 });
      await expect(auth.apple).toBeVisible();
      await freezeClock(page);
      await auth.apple.click();
      await expect(auth.spinnerIn(auth.apple)).toBeVisible();
      await expect(auth.google).toBeDisabled();
      await page.clock.runFor(1200);
      await expectSignedInAs(c, "Apple User", "nakhlora.user@icloud.com");
    },
  },
  {
    name: "Forgot Password? shows the demo notice and changes nothing",
    async run({ page, auth }) {
      await auth.fill({ email: EMAIL });
      const notices: string[] = [];
      page.once("dialog", (dialog) => {
        notices.push(`${dialog.type()}: ${dialog.message()}`);
        void dialog.accept();
      });
      await auth.forgot.click();
      expect(notices).toEqual([`alert: ${RESET_SENT}`]);
      await expect(auth.email).toHaveValue(EMAIL);
      await expect(auth.submit).toBeEnabled();
    },
  },
  {
    name: "the eye button shows and hides the password without submitting",
    async run({ page, store, auth }) {
      await auth.fill({ email: EMAIL, password: PASSWORD });
      await expect(auth.passwordToggle.locator("svg")).toHaveClass(/lucide-eye(?!-off)/);
      await auth.passwordToggle.click();
      await expect(auth.password).toHaveAttribute("type", "text");
      await expect(auth.passwordToggle.locator("svg")).toHaveClass(/lucide-eye-off/);
      await auth.passwordToggle.click();
      await expect(auth.password).toHaveAttribute("type", "password");
      await page.clock.fastForward(1000);
      expect(await store.read("isAuthenticated")).toBe(false);
    },
  },
  {
    name: "a signed-in visitor still sees the form, and a new sign-in replaces the user",
    async run(c) {
      const { page, auth } = c;
      await auth.fill({ email: EMAIL, password: PASSWORD });
      await auth.submit.click();
      await page.clock.fastForward(800);
      await expectSignedInAs(c, "sara", EMAIL);
      await page.goBack();
      await expect(auth.title).toHaveText(c.lang.t.loginTitle);
      await auth.fill({ email: "omar@example.org", password: PASSWORD });
      await auth.submit.click();
      await page.clock.fastForward(800);
      await expectSignedInAs(c, "omar", "omar@example.org");
    },
  },
];

for (const lang of LANGUAGES) {
  test.describe(`sign-in page [${lang.code}]`, () => {
    for (const { name, run } of CASES) {
      test(name, async ({ page, store }) => {
        await page.clock.install();
        const auth = new AuthPage(page);
        await auth.goto();
        await store.setLanguage(lang.code);
        await expect(page.locator("html")).toHaveAttribute("lang", lang.code);
        await run({ page, store, auth, chat: new ChatPage(page, lang.t), lang });
      });
    }
  });
}
