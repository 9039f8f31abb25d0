import { expect, type Locator, type Page } from "@playwright/test";
import type { AppStore } from "../fixtures";
import { LANGUAGES, type LanguageCase } from "../support/languages";
import { startSignedIn } from "../support/signedIn";

type Texts = LanguageCase["t"];

/** The full-window settings panel of the chat page, in the language its texts are given in. */
export class SettingsPanel {
  readonly root: Locator;
  readonly title: Locator;
  readonly back: Locator;
  readonly close: Locator;
  readonly tabList: Locator;
  readonly tabs: Locator;
  readonly activeTab: Locator;
  readonly content: Locator;
  readonly displayName: Locator;
  readonly email: Locator;
  readonly plan: Locator;
  readonly switches: Locator;
  readonly shortcutRows: Locator;
  readonly exportButton: Locator;
  readonly clearButton: Locator;

  constructor(
    readonly page: Page,
    readonly t: Texts,
  ) {
    this.root = page.getByTestId("settings-panel");
    this.title = this.root.getByRole("heading", { level: 1 });
    this.back = this.root.getByTitle("Back to chat", { exact: true });
    this.close = this.root.getByTestId("settings-close");
    this.tabList = this.root.getByRole("tablist");
    this.tabs = this.root.getByRole("tab");
    this.activeTab = this.root.getByRole("tab", { selected: true });
    this.content = this.root.getByRole("tabpanel");
    this.displayName = this.root.getByLabel(t.displayName, { exact: true });
    this.email = this.root.getByLabel(t.emailAddress, { exact: true });
    this.plan = this.root.getByTestId("settings-plan");
    this.switches = this.root.getByRole("switch");
    this.shortcutRows = this.root.getByTestId("shortcut-row");
    this.exportButton = this.root.getByRole("button", { name: t.exportData });
    this.clearButton = this.root.getByRole("button", { name: t.clearConfirm, exact: true });
  }

  tab(label: string): Locator {
    return this.root.getByRole("tab", { name: label, exact: true });
  }

  /** An option tile of the appearance tab, by the text it shows ("Dark", "العربية", ...). */
  option(text: string): Locator {
    return this.root.locator("button[aria-pressed]").filter({ has: this.page.getByText(text, { exact: true }) });
  }

  /** The text the export button shows with `count` conversations. */
  exportText(count: number): string {
    return `${this.t.exportData} (${count} ${this.t.conversationCount})`;
  }
}

/** Signs in, switches to the language and opens the panel with the sidebar's settings button. */
export async function openSettings(page: Page, store: AppStore, lang: LanguageCase = LANGUAGES[0]) {
  const chat = await startSignedIn(page, store, lang);
  await chat.settings.click();
  const panel = new SettingsPanel(page, lang.t);
  await expect(panel.root).toBeVisible();
  return { chat, panel };
}
