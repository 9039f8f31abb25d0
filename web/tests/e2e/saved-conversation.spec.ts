// A saved conversation opened before its messages have come from the host: the composer says it
// is loading and sends nothing, by button or by Return, until they are in; a load that failed
// says so. The real host's loading is checked by the WebDriver tests.
import { expect } from "./fixtures";
import { STORE_GLOBAL } from "./support/storeHook";
import { inBothLanguages } from "./support/languageCases";
import type { Page } from "@playwright/test";

/** Marks the active conversation as the history module does while its messages are away. */
function setLoad(page: Page, load: "waiting" | "loading" | "failed" | undefined): Promise<void> {
  return page.evaluate(
    ([name, value]) => {
      type Store = { getState(): { activeConversationId: string; conversations: { id: string; load?: string }[] }; setState(s: object): void };
      const store = (window as unknown as Record<string, Store>)[name];
      const { activeConversationId, conversations } = store.getState();
      store.setState({ conversations: conversations.map((c) => (c.id === activeConversationId ? { ...c, load: value } : c)) });
    },
    [STORE_GLOBAL, load] as const,
  );
}

inBothLanguages("saved conversation", [
  {
    name: "takes no message while its messages load, says when they could not, and sends once they are in",
    async run({ page, store, view, lang: { t } }) {
      await store.act("createConversation");
      await setLoad(page, "loading");
      const status = page.getByTestId("composer").getByRole("status");
      await expect(status).toHaveText(t.conversationLoading);
      await view.field.fill("asked too early");
      await expect(view.send).toBeDisabled();
      await view.field.press("Enter");
      await expect(view.field).toHaveValue("asked too early"); // kept, not sent
      expect((await store.read("conversations"))[0].messages).toEqual([]);

      await setLoad(page, "failed");
      await expect(status).toHaveText(t.conversationLoadFailed);
      await expect(view.send).toBeDisabled();

      await setLoad(page, undefined);
      await expect(status).toHaveCount(0);
      await view.field.press("Enter");
      await expect(view.bubbles.first()).toHaveText("asked too early");
    },
  },
]);
