// The pricing page: fixed English texts in both languages, the direction following the
// language, the grids' breakpoints, and the way back to the chat keeping the store.
import { expect, test } from "./fixtures";
import { ChatPage } from "./pages/ChatPage";
import { colourOverWhite, columns, overWhite, PricingPage } from "./pages/SitePages";
import { LANGUAGES } from "./support/languages";

const PLANS = [
  ["Free", "Basic AI assistance for everyone"],
  ["Pro", "Advanced models & unlimited access"],
  ["Enterprise", "Custom solutions for teams"],
];

const FEATURES = [
  ["Secure payment gateway", "Our own custom payment solution"],
  ["SSL encrypted transactions", "End-to-end security for all payments"],
  ["Multiple AI models", "Access to GPT-4, Claude, Gemini & more"],
  ["Premium features", "File uploads, API access, custom instructions"],
];

for (const lang of LANGUAGES) {
  test(`[${lang.code}] every text stays English; the column and grids run ${lang.dir}`, async ({ page, store }) => {
    const pricing = new PricingPage(page);
    await pricing.goto();
    await store.setLanguage(lang.code);
    await expect(page.locator("html")).toHaveAttribute("dir", lang.dir);

    const hero = pricing.root.locator("section").first();
    await expect(hero.getByRole("heading", { level: 1 })).toHaveText("Subscription Plans");
    await expect(hero.getByRole("heading", { level: 1 })).toHaveCSS("font-size", "36px");
    await expect(hero).toContainText("Coming Soon");
    await expect(hero).toContainText(
      "We're building our own custom payment gateway to bring you the best subscription experience. Stay tuned!",
    );
    for (const [index, [name, description]] of PLANS.entries()) {
      const card = pricing.plans.nth(index);
      await expect(card.getByRole("heading")).toHaveText(name);
      await expect(card).toContainText(description);
      await expect(card).toContainText("Price TBA");
    }
    await expect(pricing.plans).toHaveCount(3);
    await expect(pricing.root.getByRole("heading", { name: "What's Coming" })).toBeVisible();
    for (const [index, [title, description]] of FEATURES.entries()) {
      await expect(pricing.features.nth(index).getByRole("heading")).toHaveText(title);
      await expect(pricing.features.nth(index)).toContainText(description);
    }
    await expect(pricing.features).toHaveCount(4);
    const launch = page.getByTestId("launch-box");
    await expect(launch.getByRole("heading")).toHaveText("Get Notified When We Launch");
    await expect(launch).toContainText(
      "We're working hard to integrate our custom payment solution. Be the first to know when premium plans are available.",
    );
    await expect(pricing.backLinks).toHaveText(["Back to Chat", "Back to Chat"]);

    // The first plan and the first feature stand at the leading edge.
    const plans = await columns(pricing.plans);
    const features = await columns(pricing.features);
    const leadingFirst = (lefts: number[]) => (lang.dir === "ltr" ? lefts[0] < lefts[1] : lefts[0] > lefts[1]);
    expect(leadingFirst(plans.lefts), `plan order ${plans.lefts}`).toBe(true);
    expect(leadingFirst(features.lefts), `feature order ${features.lefts}`).toBe(true);
    const [backBox, pageBox] = [await pricing.backLinks.first().boundingBox(), await pricing.root.boundingBox()];
    if (lang.dir === "ltr") expect(backBox!.x).toBeLessThan(pageBox!.width / 2);
    else expect(backBox!.x).toBeGreaterThan(pageBox!.width / 2);
  });
}

// Card borders in the dark theme: --border, brand-secondary at 30 %, amber at 20 %.
const BORDERS = [overWhite([30, 41, 59], 1), overWhite([107, 92, 231], 0.3), overWhite([245, 158, 11], 0.2)];

test("only the Pro card is highlighted, its POPULAR badge straddling the top edge at every width", async ({ page }) => {
  const pricing = new PricingPage(page);
  await pricing.goto();
  for (const [index, expected] of BORDERS.entries()) {
    const painted = await colourOverWhite(pricing.plans.nth(index), "border-top-color");
    painted.forEach((channel, i) => expect(Math.abs(channel - expected[i]), `card ${index}: ${painted}`).toBeLessThanOrEqual(1));
  }
  await expect(pricing.badge).toHaveCount(1);
  const pro = pricing.plans.nth(1);
  await expect(pro.getByTestId("plan-badge")).toHaveText("POPULAR");
  await expect(pro).not.toHaveCSS("box-shadow", "none");
  await expect(pricing.plans.nth(0)).toHaveCSS("box-shadow", "none");

  for (const width of [1280, 700]) {
    await page.setViewportSize({ width, height: 800 });
    // Its top stands 0.75 rem above the card's (inside its 1 px border).
    expect(await pricing.badge.evaluate((badge) => (badge as HTMLElement).offsetTop)).toBe(-12);
    // Once the entrance motions have settled: the badge is centred on the card's top edge.
    await expect(async () => {
      const [card, badge] = [await pro.boundingBox(), await pricing.badge.boundingBox()];
      expect(badge!.y).toBeLessThan(card!.y);
      expect(badge!.y + badge!.height).toBeGreaterThan(card!.y);
      expect(Math.abs(badge!.x + badge!.width / 2 - (card!.x + card!.width / 2))).toBeLessThan(1);
    }).toPass();
  }
});

const LAYOUTS = [
  { width: 1280, plans: 3, features: 2 },
  { width: 767, plans: 1, features: 2 },
  { width: 639, plans: 1, features: 1 },
];

for (const { width, plans, features } of LAYOUTS) {
  test(`at ${width} px the plans take ${plans} column(s) and the features ${features}`, async ({ page }) => {
    await page.setViewportSize({ width, height: 800 });
    const pricing = new PricingPage(page);
    await pricing.goto();
    expect((await columns(pricing.plans)).count).toBe(plans);
    expect((await columns(pricing.features)).count).toBe(features);
  });
}

for (const [index, control] of ["the header link", "the launch box button"].entries()) {
  test(`${control} leads back to the chat in the same document, keeping the signed-in store`, async ({ page, store }) => {
    const pricing = new PricingPage(page);
    await pricing.goto();
    await store.act("login", "sara@example.com", "secret");
    await store.act("createConversation");
    await page.evaluate(() => ((window as unknown as { marker: string }).marker = "same document"));

    await pricing.backLinks.nth(index).click();
    await expect(page).toHaveURL(/\/$/);
    await expect(new ChatPage(page).userName).toHaveText("sara");
    expect(await page.evaluate(() => (window as unknown as { marker?: string }).marker)).toBe("same document");
    expect(await store.read("conversations")).toHaveLength(1);
  });
}

test("the header's Back to Chat shifts 3 px to the left while hovered and brightens", async ({ page }) => {
  await page.emulateMedia({ reducedMotion: "no-preference" });
  const pricing = new PricingPage(page);
  await pricing.goto();
  const back = pricing.backLinks.first();
  const x = async () => (await back.boundingBox())!.x;
  const resting = await x();
  await back.hover();
  await expect.poll(x).toBeCloseTo(resting - 3, 0);
  await expect(back).toHaveCSS("color", "rgb(226, 232, 240)");
  await page.mouse.move(0, 0);
  await expect.poll(x).toBeCloseTo(resting, 0);
});
