import type { Locator, Page } from "@playwright/test";

export class AuthPage {
  readonly root: Locator;
  readonly title: Locator;
  readonly subtitle: Locator;
  readonly name: Locator;
  readonly email: Locator;
  readonly password: Locator;
  readonly passwordToggle: Locator;
  readonly forgot: Locator;
  readonly error: Locator;
  readonly submit: Locator;
  readonly google: Locator;
  readonly apple: Locator;
  readonly modeLine: Locator;
  readonly modeSwitch: Locator;
  readonly terms: Locator;

  constructor(readonly page: Page) {
    const id = (testId: string) => page.getByTestId(testId);
    this.root = id("auth-page");
    this.title = id("auth-title");
    this.subtitle = id("auth-subtitle");
    this.name = id("auth-name");
    this.email = id("auth-email");
    this.password = id("auth-password");
    this.passwordToggle = id("auth-password-toggle");
    this.forgot = id("auth-forgot");
    this.error = id("auth-error");
    this.submit = id("auth-submit");
    this.google = id("auth-google");
    this.apple = id("auth-apple");
    this.modeLine = id("auth-mode-line");
    this.modeSwitch = id("auth-mode-switch");
    this.terms = id("auth-terms");
  }

  async goto(): Promise<void> {
    await this.page.goto("/auth");
    await this.root.waitFor();
  }

  label(field: Locator): Promise<string> {
    return field.evaluate((input) => (input as HTMLInputElement).labels?.[0]?.textContent ?? "");
  }

  /** The turning loader inside a button. */
  spinnerIn(button: Locator): Locator {
    return button.getByTestId("spinner");
  }

  async fill(values: { name?: string; email?: string; password?: string }): Promise<void> {
    if (values.name !== undefined) await this.name.fill(values.name);
    if (values.email !== undefined) await this.email.fill(values.email);
    if (values.password !== undefined) await this.password.fill(values.password);
  }

  /** Whether the browser's own checks accept a field. */
  valid(field: Locator): Promise<boolean> {
    return field.evaluate((input) => (input as HTMLInputElement).validity.valid);
  }
}
