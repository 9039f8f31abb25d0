// The conversation sidebar, each case in English and in Arabic: search, date groups,
// rename, delete, the narrow-window rules, the download card and signing out.
import type { Page } from "@playwright/test";
import { expect, test, type AppStore } from "./fixtures";
import type { ChatPage } from "./pages/ChatPage";
import { seedConversations } from "./support/conversations";
import { confirmCompositionWithEnter } from "./support/keys";
import { en } from "../../i18n/translations";
import { LANGUAGES, type LanguageCase } from "./support/languages";
import { countRowRenders, ROW_RENDERS_GLOBAL } from "./support/rowRenders";
import { startSignedIn } from "./support/signedIn";

// 10:00 in the morning, local time.
const NOW = new Date(2026, 0, 5, 10, 0).getTime();

interface Context {
  page: Page;
  store: AppStore;
  chat: ChatPage;
  lang: LanguageCase;
  seed: (...seeds: Parameters<typeof seedConversations>[3]) => Promise<Record<string, string>>;
}

/** Where the rename and delete buttons of a row are. */
const rename = (chat: ChatPage, title: string) => chat.row(title).getByTitle(chat.t.rename, { exact: true });
const remove = (chat: ChatPage, title: string) => chat.row(title).getByTitle(chat.t.delete, { exact: true });

const CASES: { name: string; run: (c: Context) => Promise<void> }[] = [
  {
    name: "shows its texts: group labels and the close button stay English",
    async run({ chat, store, lang: { t } }) {
      await expect(chat.empty).toHaveText(`${t.noConversations}${t.startNewChat}`);
      await expect(chat.downloadCard).toContainText(t.downloadDesc);
      await expect(chat.userName).toHaveText("sara");
      await expect(chat.userPlan).toHaveText(t.freePlan);
      await expect(chat.closeSidebar).toBeVisible();
      await expect(chat.sidebar).toContainText(t.appName);
      await expect(chat.sidebar).toContainText(t.beta);

      await chat.newChat.click();
      await expect(chat.groupLabels).toHaveText(["Today"]);
      await expect(remove(chat, "New Chat")).toBeAttached();
      for (const [plan, label] of [["pro", "Pro"], ["enterprise", "Enterprise"], ["team", t.freePlan]]) {
        await store.act("updateProfile", { plan, name: "" });
        await expect(chat.userPlan).toHaveText(label);
        await expect(chat.userName).toHaveText("User");
      }
    },
  },
  {
    name: "the magnifier and the field's padding keep their physical sides; long titles end in an ellipsis",
    async run({ chat, store }) {
      const id = await store.act("createConversation");
      await store.act("renameConversation", id, "A title far too long to fit into the narrow sidebar column");
      const field = await chat.search.boundingBox();
      const icon = await chat.search.locator("xpath=preceding-sibling::*[1]").boundingBox();
      expect(icon!.x - field!.x).toBe(12);
      await expect(chat.search).toHaveCSS("padding-left", "36px");
      const title = chat.rows.getByTestId("sidebar-row-title");
      await expect(title).toHaveCSS("text-overflow", "ellipsis");
      expect(await title.evaluate((e) => e.scrollWidth > e.clientWidth)).toBe(true);
    },
  },
  {
    name: "a search for CHAT finds New Chat; chat with a trailing space finds nothing",
    async run({ chat, seed, lang: { t } }) {
      await seed({ title: "Trip plans", created: 2 });
      await chat.newChat.click();
      await chat.search.fill("CHAT");
      await expect(chat.rowTitles).toHaveText(["New Chat"]);
      await chat.search.fill("chat ");
      await expect(chat.rows).toHaveCount(0);
      await expect(chat.empty).toContainText(t.noConversations);
      await chat.search.fill("");
      await expect(chat.rowTitles).toHaveText(["New Chat", "Trip plans"]);
    },
  },
  {
    name: "groups come in the order of their first member: Yesterday before Today",
    async run({ chat, seed }) {
      // Alpha: created 30 h ago, untouched. Beta: created 3 days ago, a message an hour ago.
      await seed({ title: "Beta", created: 72, touched: 1 }, { title: "Alpha", created: 30 });
      await expect.poll(() => chat.groups()).toEqual([
        ["Yesterday", ["Alpha"]],
        ["Today", ["Beta"]],
      ]);
    },
  },
  {
    name: "a conversation last changed at 23:00 is still under Today at 10:00",
    async run({ chat, seed }) {
      await seed({ title: "Late", created: 11 }, { title: "Earlier", created: 25 });
      await expect.poll(() => chat.groups()).toEqual([
        ["Today", ["Late"]],
        ["Yesterday", ["Earlier"]],
      ]);
    },
  },
  {
    name: "Enter commits the trimmed title; a blank title keeps the old one",
    async run({ chat, seed }) {
      await seed({ title: "Draft", created: 1 });
      await rename(chat, "Draft").click();
      await expect(chat.renameField).toBeFocused();
      await expect(chat.renameField).toHaveValue("Draft");
      await chat.renameField.fill("  Plans  ");
      // An Enter that confirms an input method's composition commits nothing.
      await confirmCompositionWithEnter(chat.renameField);
      await expect(chat.renameField).toHaveValue("  Plans  ");
      await chat.renameField.press("Enter");
      await expect(chat.renameField).toHaveCount(0);
      await expect(chat.rowTitles).toHaveText(["Plans"]);

      await rename(chat, "Plans").click();
      await chat.renameField.fill("   ");
      await chat.renameField.press("Enter");
      await expect(chat.renameField).toHaveCount(0);
      await expect(chat.rowTitles).toHaveText(["Plans"]);
    },
  },
  {
    name: "leaving the rename field unchanged moves the conversation under Today; Escape leaves it",
    async run({ chat, seed }) {
      await seed({ title: "Old", created: 30 });
      await rename(chat, "Old").click();
      await chat.renameField.fill("Changed");
      await chat.renameField.press("Escape");
      await expect.poll(() => chat.groups()).toEqual([["Yesterday", ["Old"]]]);

      await rename(chat, "Old").click();
      await chat.search.click();
      await expect(chat.renameField).toHaveCount(0);
      await expect.poll(() => chat.groups()).toEqual([["Today", ["Old"]]]);
    },
  },
  {
    name: "starting a rename on another row commits the first",
    async run({ chat, seed }) {
      await seed({ title: "One", created: 2 }, { title: "Two", created: 1 });
      await rename(chat, "One").click();
      await chat.renameField.fill("First");
      await rename(chat, "Two").click();
      await expect(chat.renameField).toHaveValue("Two");
      await expect(chat.renameField).toBeFocused();
      await expect(chat.rowTitles).toHaveText(["First"]);
    },
  },
  {
    name: "the rename and delete buttons act on their own row without opening it",
    async run({ chat, seed }) {
      await seed({ title: "Top", created: 1 }, { title: "Second", created: 2 }, { title: "Third", created: 3 });
      expect(await chat.activeTitle()).toBe("Top");
      await rename(chat, "Second").click();
      await chat.renameField.press("Escape");
      await remove(chat, "Third").click();
      await expect(chat.rowTitles).toHaveText(["Top", "Second"]);
      expect(await chat.activeTitle()).toBe("Top");
      await chat.row("Second").click();
      expect(await chat.activeTitle()).toBe("Second");
      // From 768 px choosing a conversation leaves the sidebar open.
      await expect(chat.sidebar).toBeVisible();
    },
  },
  {
    name: "deleting the active conversation makes the top one active; deleting the last shows the empty state",
    async run({ chat, store, seed, lang: { t } }) {
      const ids = await seed({ title: "Newest", created: 1 }, { title: "Middle", created: 2 }, { title: "Oldest", created: 3 });
      await store.act("setActiveConversation", ids.Oldest);
      await remove(chat, "Oldest").click();
      expect(await chat.activeTitle()).toBe("Newest");
      await expect(chat.toasts.last()).toHaveText("ℹConversation deleted");
      await remove(chat, "Newest").click();
      await remove(chat, "Middle").click();
      await expect(chat.empty).toContainText(t.noConversations);
      expect(await store.read("activeConversationId")).toBeNull();
    },
  },
  {
    name: "below 768 px the sidebar floats over a backdrop; a row click or the backdrop closes it",
    async run({ page, chat, seed }) {
      await seed({ title: "First", created: 2 }, { title: "Second", created: 1 });
      await expect(chat.sidebar).toHaveCSS("position", "static");
      await expect(chat.backdrop).toHaveCount(0);

      await page.setViewportSize({ width: 767, height: 700 });
      await expect(chat.sidebar).toHaveCSS("position", "absolute");
      await expect(chat.sidebar).toHaveCSS("z-index", "40");
      await expect(chat.backdrop).toHaveCSS("z-index", "30");
      await expect(chat.backdrop).toHaveCSS("background-color", /^(rgba\(0, 0, 0, 0\.5\)|oklab\(0 0 0 \/ 0\.5\))$/);
      await chat.row("First").click();
      await expect(chat.sidebar).toHaveCount(0);
      await expect(chat.backdrop).toHaveCount(0);

      await chat.openSidebar.click();
      expect(await chat.activeTitle()).toBe("First");
      // Beside the panel, which sits at the start side: the left, or the right in Arabic.
      const panel = (await chat.sidebar.boundingBox())!;
      await chat.backdrop.click({ position: { x: panel.x > 0 ? 100 : 700, y: 350 } });
      await expect(chat.sidebar).toHaveCount(0);
    },
  },
  {
    name: "below 768 px the new-chat button closes the sidebar",
    async run({ page, chat, store }) {
      await page.setViewportSize({ width: 600, height: 700 });
      await chat.newChat.click();
      await expect(chat.sidebar).toHaveCount(0);
      expect((await store.read("conversations")).length).toBe(1);
    },
  },
  {
    name: "signing out empties the list and leads to /auth",
    async run({ page, chat, store, seed }) {
      await seed({ title: "Kept?", created: 1 });
      await chat.logout.click();
      await expect(page).toHaveURL(/\/auth$/);
      await expect(chat.workspace).toHaveCount(0);
      expect(await store.read("conversations")).toEqual([]);
    },
  },
  {
    name: "the download card opens /download in the same document; Back returns to the conversation, still signed in",
    async run({ page, chat, store, seed, lang }) {
      const ids = await seed({ title: "Kept", created: 1 }, { title: "Other", created: 2 });
      await chat.row("Other").click();
      await page.evaluate(() => ((window as unknown as { sameDocument: boolean }).sameDocument = true));
      await chat.downloadCard.click();
      await expect(page).toHaveURL(/\/download$/);
      await expect(page.getByTestId("download-page")).toBeVisible();
      expect(await page.evaluate(() => (window as unknown as { sameDocument?: boolean }).sameDocument)).toBe(true);
      expect(await store.read("isAuthenticated")).toBe(true);

      await page.getByTestId("download-page").getByRole("link", { name: lang.code === "ar" ? "العودة" : "Back", exact: true }).click();
      await expect(page).toHaveURL(/\/$/);
      await expect(chat.rowTitles).toHaveText(["Kept", "Other"]);
      expect(await chat.activeTitle()).toBe("Other");
      await expect(page.getByTestId("message-bubble")).toHaveText(["Other"]);
      expect(await store.read("activeConversationId")).toBe(ids.Other);
    },
  },
];

for (const lang of LANGUAGES) {
  test.describe(`conversation sidebar [${lang.code}]`, () => {
    for (const { name, run } of CASES) {
      test(name, async ({ page, store }) => {
        await page.clock.install({ time: NOW });
        const chat = await startSignedIn(page, store, lang);
        const seed: Context["seed"] = (...seeds) => seedConversations(page, store, NOW, seeds);
        await run({ page, store, chat, lang, seed });
      });
    }
  });
}

test("rows render again only when what they show changes", async ({ page, store }) => {
  await page.addInitScript(countRowRenders, ROW_RENDERS_GLOBAL);
  const chat = await startSignedIn(page, store);
  await page.evaluate(() => {
    // One commit for all of them: created here, not by fifty separate actions.
    const store = (window as unknown as Record<string, { getState(): { createConversation(): string } }>).__e2eAppStore;
    for (let i = 0; i < 50; i++) store.getState().createConversation();
  });
  // Of a long list the rows in view are drawn, and more.
  await expect(chat.rows.nth(15)).toBeAttached();
  const renders = () => page.evaluate((name) => (window as unknown as Record<string, { renders: number }>)[name].renders, ROW_RENDERS_GLOBAL);
  const ids = (await store.read("conversations")).map((c) => c.id);
  const rendersOf = async (step: () => Promise<void>) => {
    const before = await renders();
    await step();
    return (await renders()) - before;
  };

  expect(await rendersOf(() => chat.search.pressSequentially("ch"))).toBe(0);
  expect(await rendersOf(() => chat.search.fill(""))).toBe(0);
  expect(await rendersOf(() => store.act("addMessage", ids[10], "assistant", "A reply"))).toBe(0);
  expect(await rendersOf(() => store.act("setActiveConversation", ids[15]))).toBe(2);
  // The renamed row comes back with its new title; no other row renders.
  const renamed = await rendersOf(async () => {
    await chat.rows.nth(12).getByTitle(en.rename).click();
    await chat.renameField.fill("Renamed");
    await chat.renameField.press("Enter");
    await expect(chat.row("Renamed")).toHaveCount(1);
  });
  expect(renamed).toBe(1);
});

test("a streaming reply's pieces leave the sidebar alone; a new title draws it again", async ({ page, store }) => {
  await page.addInitScript(countRowRenders, { global: ROW_RENDERS_GLOBAL, testIds: ["conversation-list"] });
  const chat = await startSignedIn(page, store);
  const id = await store.act("createConversation");
  await store.act("addMessage", id, "user", "question");
  const reply = await store.act("insertMessage", id, "assistant", "", { isStreaming: true });
  await expect(chat.rows).toHaveCount(1);
  const bubble = page.getByTestId("message-bubble").nth(1);
  const renders = () => page.evaluate((name) => (window as unknown as Record<string, { renders: number }>)[name].renders, ROW_RENDERS_GLOBAL);
  // Counted once the message shows the change, so that the sidebar's render would be in it too.
  const rendersOf = async (step: () => Promise<unknown>, shown: string) => {
    const before = await renders();
    await step();
    await expect(bubble).toHaveText(shown);
    return (await renders()) - before;
  };

  expect(await rendersOf(() => store.act("patchMessage", id, reply, { content: "Part" }), "Part")).toBe(0);
  expect(await rendersOf(() => store.act("patchMessage", id, reply, { content: "Part of it", isStreaming: false }), "Part of it")).toBe(0);
  expect(await rendersOf(() => store.act("renameConversation", id, "Renamed"), "Part of it")).toBe(1);
  await expect(chat.row("Renamed")).toHaveCount(1);
});

test("a long list draws the rows in view and more as it is scrolled to; a search looks through them all", async ({ page, store }) => {
  const chat = await startSignedIn(page, store);
  await page.evaluate(() => {
    const store = (window as unknown as Record<string, { getState(): { createConversation(): string; renameConversation(id: string, title: string): void } }>).__e2eAppStore;
    store.getState().renameConversation(store.getState().createConversation(), "Far down");
    for (let i = 0; i < 299; i++) store.getState().createConversation();
  });
  const list = page.getByTestId("conversation-list");
  await expect(chat.rows.first()).toBeVisible();
  const drawn = await chat.rows.count();
  expect(drawn).toBeLessThan(300);
  // The view is filled: there is more to scroll to.
  expect(await list.evaluate((e) => e.scrollHeight > e.clientHeight)).toBe(true);

  await chat.search.fill("far");
  await expect(chat.rowTitles).toHaveText(["Far down"]);
  await chat.search.fill("");
  await expect(chat.rows).toHaveCount(drawn);

  // Scrolled to the end again and again, as a reader would, until the last row is there.
  const rows = await list.evaluate(async (element) => {
    for (let frames = 0; frames < 600 && !element.textContent?.includes("Far down"); frames++) {
      element.scrollTop = element.scrollHeight;
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
    return element.querySelectorAll('[data-testid="sidebar-row"]').length;
  });
  expect(rows).toBe(300);
  await expect(chat.rowTitles.last()).toHaveText("Far down");
});
