import type { Locator, Page } from "@playwright/test";

export class TitleBar {
  readonly root: Locator;
  readonly title: Locator;
  readonly minimize: Locator;
  readonly maximize: Locator;
  readonly close: Locator;

  constructor(readonly page: Page) {
    this.root = page.getByTestId("titlebar");
    this.title = page.getByTestId("titlebar-title");
    this.minimize = page.getByTestId("titlebar-minimize");
    this.maximize = page.getByTestId("titlebar-maximize");
    this.close = page.getByTestId("titlebar-close");
  }

  /** The class of the maximise button's icon: lucide-square or lucide-copy. */
  maximizeIcon(): Promise<string> {
    return this.maximize.locator("svg").evaluate((svg) => svg.getAttribute("class") ?? "");
  }
}
