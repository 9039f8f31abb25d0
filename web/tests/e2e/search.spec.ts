// The sidebar's search of the saved history, with the fake host answering history.search: the
// results in place of the list, their marks and directions, the keyboard, the empty answer and a
// result opening its conversation at the message. The host's own matching is tested with it.
import type { Locator, Page } from "@playwright/test";
import { expect, test, type AppStore, type HostCalls } from "./fixtures";
import type { FakeHistory } from "./support/fakeHost";
import { LANGUAGES, type LanguageCase } from "./support/languages";
import { startSignedIn } from "./support/signedIn";
import { ConversationPage } from "./pages/ConversationPage";

const HOUR = 3_600_000;
const CONNECTED = { connected: true, baseUrl: "http://127.0.0.1:8080/v1", model: "llama", hasKey: false, keyStorage: "none" } as const;

const PALM_TEXT = "Date palms need full sun and deep watering.";
const ARABIC_TEXT = "زرنا النخلة الكبيرة في الواحة";
// Far enough back in a long conversation that it is not drawn when the conversation opens.
const PALM_AT = 5;

const message = (id: string, i: number, content: string) => ({
  id,
  role: i % 2 ? "assistant" : "user",
  content,
  timestamp: Date.now() - 2 * HOUR + i * 1000,
  state: "complete",
  details: {},
});

/** `word` marked where it stands in `text`. */
const hit = (conversationId: string, title: string, updatedAt: number, messageId: string | null, text: string, word: string) => {
  const start = text.indexOf(word);
  return { conversationId, title, updatedAt, messageId, snippet: text, marks: [[start, start + word.length]] };
};

function savedHistory(): FakeHistory {
  const palmUpdated = Date.now() - HOUR;
  const tripUpdated = Date.now() - 3 * 24 * HOUR;
  const palm = Array.from({ length: 60 }, (_, i) => message(`p${i}`, i, i === PALM_AT ? PALM_TEXT : `Step ${i} of the garden plan`));
  return {
    conversations: [
      { id: "palm", title: "Garden notes", createdAt: palmUpdated - HOUR, updatedAt: palmUpdated, messageCount: palm.length },
      { id: "trip", title: "رحلة إلى العلا", createdAt: tripUpdated - HOUR, updatedAt: tripUpdated, messageCount: 2 },
    ],
    messages: { palm, trip: [message("t0", 0, ARABIC_TEXT), message("t1", 1, "كانت رحلة جميلة")] },
    search: {
      palm: [
        hit("palm", "Garden notes", palmUpdated, `p${PALM_AT}`, PALM_TEXT, "palms"),
        hit("trip", "رحلة إلى العلا", tripUpdated, "t0", ARABIC_TEXT, "النخلة"),
      ],
      نخلة: [hit("trip", "رحلة إلى العلا", tripUpdated, "t0", ARABIC_TEXT, "النخلة")],
    },
  };
}

async function start(page: Page, store: AppStore, host: HostCalls, lang: LanguageCase = LANGUAGES[0], connected = true) {
  await host.install({ model: connected ? { status: CONNECTED } : {}, history: savedHistory() });
  const chat = await startSignedIn(page, store, lang);
  const results = chat.sidebar.getByTestId("search-result");
  return { chat, results, view: new ConversationPage(page, lang.t) };
}

/** How far the text of `element` stands from its start and end edges (inside its padding), in px. */
const textInset = (element: Locator) =>
  element.evaluate((e) => {
    const range = document.createRange();
    range.selectNodeContents(e);
    const text = range.getBoundingClientRect();
    const box = e.getBoundingClientRect();
    return { left: Math.round(text.left - box.left), right: Math.round(box.right - text.right) };
  });

/** The contrast ratio of a mark's text on its background. */
const markContrast = (mark: Locator) =>
  mark.evaluate((e) => {
    const luminance = (color: string) => {
      const [r, g, b] = (color.match(/[\d.]+/g) ?? []).slice(0, 3).map((v) => {
        const c = Number(v) / 255;
        return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
      });
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const style = getComputedStyle(e);
    const [a, b] = [luminance(style.color), luminance(style.backgroundColor)].sort((x, y) => y - x);
    return (a + 0.05) / (b + 0.05);
  });

for (const lang of LANGUAGES) {
  test(`[${lang.code}] results replace the list: title, date group and snippet with its words marked, each snippet in its own direction`, async ({
    page,
    store,
    host,
  }) => {
    const { chat, results } = await start(page, store, host, lang);
    await expect(chat.rowTitles).toHaveText(["Garden notes", "رحلة إلى العلا"]);

    await chat.search.fill("  palm ");
    await expect(results.getByTestId("search-result-title")).toHaveText(["Garden notes", "رحلة إلى العلا"]);
    await expect(results.getByTestId("search-result-group")).toHaveText(["Today", "This Week"]);
    await expect(results.getByTestId("search-result-snippet")).toHaveText([PALM_TEXT, ARABIC_TEXT]);
    await expect(results.locator("mark")).toHaveText(["palms", "النخلة"]);
    await expect(chat.rows).toHaveCount(0);
    expect((await host.all("history.search")).at(-1)?.args).toEqual({ query: "palm" });

    // Whatever the interface's direction: English from the left, Arabic from the right.
    const [english, arabic] = await results.getByTestId("search-result-snippet").all();
    await expect(english).toHaveAttribute("dir", "ltr");
    await expect(arabic).toHaveAttribute("dir", "rtl");
    expect((await textInset(english)).left).toBe(0);
    expect((await textInset(arabic)).right).toBe(0);

    for (const theme of ["light", "dark"] as const) {
      await store.act("setTheme", theme);
      await expect(page.locator("html")).toHaveClass(theme === "dark" ? /\bdark\b/ : /^(?!.*\bdark\b)/);
      for (const mark of await results.locator("mark").all()) expect(await markContrast(mark), theme).toBeGreaterThanOrEqual(4.5);
    }

    await chat.search.fill("نخلة");
    await expect(results.getByTestId("search-result-title")).toHaveText(["رحلة إلى العلا"]);

    await chat.search.fill("nothing like it");
    await expect(chat.sidebar.getByTestId("search-empty")).toHaveText(lang.t.noMatches);
    await expect(results).toHaveCount(0);

    await chat.search.fill("");
    await expect(chat.rowTitles).toHaveText(["Garden notes", "رحلة إلى العلا"]);
  });
}

test("Up and Down move through the results, Enter opens the chosen one, Escape empties the field", async ({ page, store, host }) => {
  const { chat, results, view } = await start(page, store, host);
  await chat.search.fill("palm");
  await expect(results).toHaveCount(2);
  const selected = () => results.evaluateAll((all) => all.findIndex((r) => r.getAttribute("aria-selected") === "true"));
  await expect.poll(selected).toBe(0);
  for (const [key, index] of [["ArrowDown", 1], ["ArrowDown", 0], ["ArrowUp", 1]] as const) {
    await chat.search.press(key);
    await expect.poll(selected, key).toBe(index);
  }
  await expect(chat.search).toHaveAttribute("aria-activedescendant", (await results.nth(1).getAttribute("id"))!);

  await chat.search.press("Enter");
  await expect(view.bubbles.first()).toHaveText(ARABIC_TEXT);
  expect(await store.read("activeConversationId")).toBe("trip");
  await expect(chat.search).toBeFocused();

  await chat.search.press("Escape");
  await expect(chat.search).toHaveValue("");
  await expect(chat.rowTitles).toHaveText(["Garden notes", "رحلة إلى العلا"]);
  await expect(chat.sidebar).toBeVisible();

  // Enter with nothing chosen opens the first.
  await chat.search.fill("palm");
  await expect(results).toHaveCount(2);
  await chat.search.press("Enter");
  await expect.poll(() => store.read("activeConversationId")).toBe("palm");
});

test("a result opens its conversation at the message, marked until the user types or scrolls it away", async ({ page, store, host }) => {
  // With full motion the view's smooth scroll to the newest message would end below the hit.
  await page.emulateMedia({ reducedMotion: "no-preference" });
  const { chat, results, view } = await start(page, store, host);
  const marked = page.locator("[data-search-hit]");
  await chat.search.fill("palm");
  await results.first().click();

  await expect(marked).toHaveCount(1);
  await expect(marked).toContainText(PALM_TEXT);
  await expect(marked).toBeInViewport();
  await expect(page.getByTestId("message-end")).not.toBeInViewport();
  expect(await host.commands("history.load")).toEqual(["history.load"]);

  await view.field.pressSequentially("x");
  await expect(marked).toHaveCount(0);
  await expect(view.rows.filter({ hasText: PALM_TEXT })).toBeInViewport(); // typing does not move the view

  await results.first().click();
  await expect(marked).toBeInViewport();
  await view.scrollArea.hover();
  await page.mouse.wheel(0, 20_000);
  await expect(marked).toHaveCount(0);
});

test("without a model connected the field filters the titles in memory and asks the host nothing", async ({ page, store, host }) => {
  const { chat } = await start(page, store, host, LANGUAGES[0], false);
  for (const title of ["Palm trees", "Trip plans"]) await store.act("renameConversation", await store.act("createConversation"), title);
  await chat.search.fill("PALM");
  await expect(chat.rowTitles).toHaveText(["Palm trees"]);
  await chat.search.fill("plans ");
  await expect(chat.empty).toContainText(chat.t.noConversations);
  expect(await host.commands("history.search")).toEqual([]);
});
