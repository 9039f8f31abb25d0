import type { Locator, Page } from "@playwright/test";

/** The chat page as it stands while the workspace is not built: the signed-in placeholder. */
export class ChatPage {
  readonly root: Locator;
  readonly userName: Locator;
  readonly userEmail: Locator;
  readonly logout: Locator;

  constructor(readonly page: Page) {
    this.root = page.getByTestId("chat-placeholder");
    this.userName = page.getByTestId("chat-user-name");
    this.userEmail = page.getByTestId("chat-user-email");
    this.logout = page.getByTestId("chat-logout");
  }
}
