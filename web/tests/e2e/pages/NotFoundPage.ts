import type { Locator, Page } from "@playwright/test";

export class NotFoundPage {
  readonly root: Locator;
  readonly logo: Locator;
  readonly home: Locator;
  readonly back: Locator;

  constructor(readonly page: Page) {
    this.root = page.getByTestId("not-found");
    this.logo = this.root.getByTestId("logo");
    this.home = page.getByTestId("not-found-home");
    this.back = page.getByTestId("not-found-back");
  }
}
