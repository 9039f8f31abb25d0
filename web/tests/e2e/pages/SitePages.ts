import type { Locator, Page } from "@playwright/test";

export class PricingPage {
  readonly root: Locator;
  readonly plans: Locator;
  readonly planGrid: Locator;
  readonly badge: Locator;
  readonly features: Locator;
  readonly backLinks: Locator;

  constructor(readonly page: Page) {
    this.root = page.getByTestId("pricing-page");
    this.plans = page.getByTestId("plan-card");
    this.planGrid = page.getByTestId("plan-grid");
    this.badge = page.getByTestId("plan-badge");
    this.features = page.getByTestId("coming-feature");
    this.backLinks = this.root.getByRole("link", { name: "Back to Chat" });
  }

  async goto(): Promise<void> {
    await this.page.goto("/pricing");
    await this.root.waitFor();
  }
}

export class DownloadPage {
  readonly root: Locator;
  readonly installer: Locator;
  readonly sellingPoints: Locator;
  readonly requirements: Locator;
  readonly requirementRows: Locator;
  readonly logo: Locator;

  constructor(readonly page: Page) {
    this.root = page.getByTestId("download-page");
    this.installer = this.root.getByRole("link", { name: /Download for Windows|تحميل لنظام ويندوز/ });
    this.sellingPoints = page.getByTestId("selling-point");
    this.requirements = page.getByTestId("requirements");
    this.requirementRows = page.getByTestId("requirement");
    this.logo = page.getByTestId("download-logo");
  }

  /** The header's back link, by its text in the given language. */
  back(text: string): Locator {
    return this.root.getByRole("link", { name: text, exact: true });
  }

  async goto(): Promise<void> {
    await this.page.goto("/download");
    await this.root.waitFor();
  }
}

/**
 * How many columns a set of grid items takes, and their order from the leading edge, from
 * their layout boxes (entrance motions move them with transforms, which this disregards).
 */
export async function columns(items: Locator): Promise<{ count: number; lefts: number[] }> {
  const lefts = await items.evaluateAll((elements) => elements.map((e) => (e as HTMLElement).offsetLeft));
  return { count: new Set(lefts).size, lefts };
}

/**
 * A computed colour of an element as painted over white, in 8-bit RGB, however the engine
 * writes it (Tailwind's translucent colours compute to oklab()).
 */
export async function colourOverWhite(element: Locator, property: string): Promise<number[]> {
  return element.evaluate((e, name) => {
    const context = document.createElement("canvas").getContext("2d")!;
    context.fillStyle = "#fff";
    context.fillRect(0, 0, 1, 1);
    context.fillStyle = getComputedStyle(e).getPropertyValue(name);
    context.fillRect(0, 0, 1, 1);
    return [...context.getImageData(0, 0, 1, 1).data.slice(0, 3)];
  }, property);
}

/** `rgb` at `alpha` over white, as a canvas paints it. */
export function overWhite(rgb: number[], alpha: number): number[] {
  return rgb.map((channel) => Math.round(channel * alpha + 255 * (1 - alpha)));
}
