import type { Locator, Page } from "@playwright/test";
import { en } from "../../../i18n/translations";
import type { LanguageCase } from "../support/languages";

type Texts = LanguageCase["t"];

/** The main column of the workspace: welcome screen or messages, and the composer. */
export class ConversationPage {
  readonly view: Locator;
  readonly scrollArea: Locator;
  readonly welcome: Locator;
  readonly greeting: Locator;
  readonly cards: Locator;
  readonly list: Locator;
  readonly rows: Locator;
  readonly bubbles: Locator;
  readonly typing: Locator;
  readonly scrollToBottom: Locator;
  readonly field: Locator;
  readonly send: Locator;
  readonly stop: Locator;
  readonly attach: Locator;
  readonly voice: Locator;
  readonly picker: Locator;
  readonly chips: Locator;
  readonly editor: Locator;

  /** `t`: the texts of the language the page shows. */
  constructor(
    readonly page: Page,
    readonly t: Texts = en,
  ) {
    this.view = page.getByTestId("conversation-view");
    this.scrollArea = page.getByTestId("scroll-area");
    this.welcome = page.getByTestId("welcome-screen");
    this.greeting = page.getByTestId("greeting");
    this.cards = page.getByTestId("suggestion-card");
    this.list = page.getByTestId("message-list");
    this.rows = page.getByTestId("message-row");
    this.bubbles = this.rows.getByTestId("message-bubble");
    this.typing = page.getByTestId("typing-indicator");
    this.scrollToBottom = page.getByTitle("Scroll to bottom", { exact: true });
    this.field = page.getByPlaceholder(t.askPlaceholder);
    this.send = page.getByTitle(t.sendMessage, { exact: true });
    this.stop = page.getByTitle(t.stopGenerating, { exact: true });
    this.attach = page.getByTitle(t.attachFile, { exact: true });
    this.voice = page.getByTitle(t.voiceInput, { exact: true });
    this.picker = page.getByTestId("file-picker");
    this.chips = page.getByTestId("attachment-chip");
    this.editor = page.getByPlaceholder("Edit your message...");
  }

  /** A button under a message, found by its tooltip; the row is hovered first, as a user would. */
  async action(row: Locator, title: string): Promise<Locator> {
    await row.hover();
    return row.getByTitle(title, { exact: true });
  }

  /** The texts of the bubbles, oldest first. */
  texts(): Promise<string[]> {
    return this.bubbles.allInnerTexts();
  }

  /** Types a message and sends it with Enter. */
  async sendText(text: string): Promise<void> {
    await this.field.fill(text);
    await this.field.press("Enter");
  }
}
