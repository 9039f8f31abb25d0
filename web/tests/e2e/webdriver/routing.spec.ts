// The pages' router in the real host: in-document navigation over the app protocol.
import { test, expect } from "./fixtures";

test("the start page sends a visitor to /auth without loading a new document", async ({ host }) => {
  await host.waitFor(async () => (await host.run(() => location.pathname)) === "/auth", {
    message: "the chat page did not send the visitor to /auth",
  });
  const page = await host.run(() => ({
    // The one document load of the session was the start page; /auth came from the router.
    loaded: (performance.getEntriesByType("navigation")[0] as PerformanceNavigationTiming).name,
    form: document.querySelector('[data-testid="auth-form"]') !== null,
  }));
  expect(page.loaded).toBe("nakhlora://app/index.html");
  expect(page.form).toBe(true);
});
