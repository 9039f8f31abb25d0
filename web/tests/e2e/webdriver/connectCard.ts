// The settings' "Connect a model" card as a user drives it: opened on the API tab, its fields
// typed into on the real keyboard, its text read.
import { en } from "../../../i18n/translations";
import type { Host } from "./harness";
import { clickUntil, exists, pressUntil, signIn } from "./workspace";

export const cardText = (host: Host) =>
  host.run(() => document.querySelector('[data-testid="connect-model-card"]')?.textContent ?? "");

/** Opens the settings on the API tab and waits for the card's form. */
export async function openConnectForm(host: Host): Promise<void> {
  await signIn(host);
  await pressUntil(host, "ctrl+comma", () => exists(host, "settings-panel"), "the settings panel");
  await clickUntil(host, '[role="tab"]', async () => (await cardText(host)).includes(en.serverAddress), "the API tab", en.apiDocs);
}

/** Focuses the field a label names with a real click and types into it as a user would. */
export async function typeInto(host: Host, label: string, text: string): Promise<void> {
  const selector = await host.run((name: string) => {
    const found = Array.from(document.querySelectorAll("label")).find((l) => l.textContent === name);
    const field = found?.control as HTMLInputElement | null | undefined;
    if (!field) return null;
    field.scrollIntoView({ block: "center" });
    return `#${CSS.escape(field.id)}`;
  }, label);
  if (selector === null) throw new Error(`no field is labelled ${label}`);
  await clickUntil(host, selector, () => host.run((s: string) => document.activeElement?.matches(s) ?? false, selector), `the focus in ${label}`);
  host.xdotool("type", "--delay", "20", text);
  // By its length: the key itself travels to the page only through the keyboard.
  await host.waitFor(
    () => host.run((s: string, length: number) => (document.querySelector(s) as HTMLInputElement).value.length === length, selector, text.length),
    { message: `${label} to hold what was typed` },
  );
}

export const fieldValue = (host: Host, label: string) =>
  host.run((name: string) => {
    const found = Array.from(document.querySelectorAll("label")).find((l) => l.textContent === name);
    return (found?.control as HTMLInputElement | null | undefined)?.value ?? null;
  }, label);
