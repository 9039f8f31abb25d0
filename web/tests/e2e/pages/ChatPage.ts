import type { Locator, Page } from "@playwright/test";
import { en } from "../../../i18n/translations";
import type { LanguageCase } from "../support/languages";
import { AuthPage } from "./AuthPage";

type Texts = LanguageCase["t"];

/** The signed-in workspace: the sidebar, the main column's header and the toasts. */
export class ChatPage {
  readonly workspace: Locator;
  readonly main: Locator;
  readonly sidebar: Locator;
  readonly backdrop: Locator;
  readonly closeSidebar: Locator;
  readonly newChat: Locator;
  readonly search: Locator;
  readonly rows: Locator;
  /** The rows' titles, top to bottom. */
  readonly rowTitles: Locator;
  readonly groupLabels: Locator;
  readonly empty: Locator;
  readonly renameField: Locator;
  readonly downloadCard: Locator;
  readonly userName: Locator;
  readonly userPlan: Locator;
  readonly settings: Locator;
  readonly logout: Locator;
  readonly header: Locator;
  readonly openSidebar: Locator;
  readonly headerNewChat: Locator;
  readonly toasts: Locator;

  /** `t`: the texts of the language the page shows. */
  constructor(
    readonly page: Page,
    readonly t: Texts = en,
  ) {
    this.workspace = page.getByTestId("chat-workspace");
    this.main = page.getByTestId("chat-main");
    this.sidebar = page.getByTestId("sidebar");
    this.backdrop = page.getByTestId("sidebar-backdrop");
    this.closeSidebar = this.sidebar.getByTitle("Close sidebar", { exact: true });
    this.newChat = this.sidebar.getByRole("button", { name: t.newChat, exact: true });
    this.search = this.sidebar.getByPlaceholder(t.searchChats);
    this.rows = this.sidebar.getByTestId("sidebar-row");
    this.rowTitles = this.rows.getByTestId("sidebar-row-title");
    this.groupLabels = this.sidebar.getByTestId("sidebar-group-label");
    this.empty = this.sidebar.getByTestId("sidebar-empty");
    this.renameField = this.sidebar.getByTestId("rename-field");
    this.downloadCard = this.sidebar.getByRole("link", { name: t.downloadApp });
    this.userName = page.getByTestId("sidebar-user-name");
    this.userPlan = page.getByTestId("sidebar-user-plan");
    this.settings = this.sidebar.getByTitle(t.settings, { exact: true });
    this.logout = this.sidebar.getByTitle(t.logout, { exact: true });
    this.header = page.getByTestId("chat-header");
    this.openSidebar = this.header.getByTitle("Open sidebar (Ctrl+B)", { exact: true });
    this.headerNewChat = this.header.getByTitle(`${t.newChat} (Ctrl+N)`, { exact: true });
    this.toasts = page.getByTestId("toast");
  }

  /** The row of the conversation with this title. */
  row(title: string): Locator {
    return this.rows.filter({ has: this.page.getByTestId("sidebar-row-title").getByText(title, { exact: true }) });
  }

  /** Each group label with the titles under it, top to bottom. */
  async groups(): Promise<[string, string[]][]> {
    const groups = this.sidebar.getByTestId("sidebar-group");
    const result: [string, string[]][] = [];
    for (const group of await groups.all()) {
      const label = await group.getByTestId("sidebar-group-label").textContent();
      result.push([label ?? "", await group.getByTestId("sidebar-row-title").allTextContents()]);
    }
    return result;
  }

  /** The title of the row marked as the active conversation, if any. */
  async activeTitle(): Promise<string | null> {
    const active = this.rows.filter({ has: this.page.locator('[aria-current="true"]') });
    return (await active.count()) ? active.getByTestId("sidebar-row-title").textContent() : null;
  }

  /** Signs in through the sign-in form, which moves on to the workspace in the same document. */
  async signIn(email = "sara@example.com", password = "secret"): Promise<void> {
    const auth = new AuthPage(this.page);
    if (!(await auth.root.isVisible())) await auth.goto();
    await auth.fill({ email, password });
    await auth.submit.click();
    await this.workspace.waitFor();
  }
}
