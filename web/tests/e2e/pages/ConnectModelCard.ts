import type { Locator, Page } from "@playwright/test";
import type { AppStore, HostCalls } from "../fixtures";
import type { FakeHostOptions } from "../support/fakeHost";
import { LANGUAGES, type LanguageCase } from "../support/languages";
import { openSettings, type SettingsPanel } from "./SettingsPanel";

type Texts = LanguageCase["t"];

/** The "Connect a model" card of the settings' API tab, found by its texts in the page's language. */
export class ConnectModelCard {
  readonly root: Locator;
  readonly address: Locator;
  readonly key: Locator;
  readonly model: Locator;
  readonly test: Locator;
  readonly connect: Locator;
  readonly disconnect: Locator;
  /** The models the server listed, one button each. */
  readonly models: Locator;
  readonly error: Locator;
  readonly details: Locator;
  readonly keyStorage: Locator;

  constructor(
    readonly page: Page,
    readonly t: Texts,
  ) {
    this.root = page.getByRole("region", { name: t.connectModelTitle, exact: true });
    this.address = this.root.getByLabel(t.serverAddress, { exact: true });
    this.key = this.root.getByLabel(t.apiKeyOptional, { exact: true });
    this.model = this.root.getByLabel(t.modelName, { exact: true });
    this.test = this.root.getByRole("button", { name: t.testConnection, exact: true });
    this.connect = this.root.getByRole("button", { name: t.connectModel, exact: true });
    this.disconnect = this.root.getByRole("button", { name: t.disconnectModel, exact: true });
    this.models = this.root.getByRole("group", { name: t.serverModels, exact: true }).getByRole("button");
    this.error = this.root.getByRole("alert");
    this.details = this.root.getByTestId("connection-details");
    this.keyStorage = this.root.getByTestId("key-storage");
  }

  /**
   * Elements of the card that stick out of it or cut their own text off (fields, whose text
   * scrolls inside them, excepted), as "tag: text" lines; none when the layout holds.
   */
  overflows(): Promise<string[]> {
    return this.root.evaluate((card) => {
      const box = card.getBoundingClientRect();
      const found: string[] = [];
      for (const element of [card, ...Array.from(card.querySelectorAll<HTMLElement>("*"))]) {
        const rect = element.getBoundingClientRect();
        if (rect.width === 0 && rect.height === 0) continue;
        const name = `${element.tagName.toLowerCase()}: ${(element.textContent ?? "").slice(0, 40)}`;
        if (rect.left < box.left - 0.5 || rect.right > box.right + 0.5) found.push(`outside the card ${name}`);
        if (element.tagName !== "INPUT" && element.scrollWidth > element.clientWidth + 1) found.push(`cut off ${name}`);
      }
      return found;
    });
  }
}

/** Signs in with the fake host, opens the settings on the API tab and returns its card. */
export async function openConnectCard(
  page: Page,
  store: AppStore,
  host: HostCalls,
  { lang = LANGUAGES[0], ...options }: FakeHostOptions & { lang?: LanguageCase } = {},
): Promise<{ card: ConnectModelCard; panel: SettingsPanel }> {
  await host.install(options);
  const { panel } = await openSettings(page, store, lang);
  await panel.tab(lang.t.apiDocs).click();
  return { card: new ConnectModelCard(page, lang.t), panel };
}
