// Reaches the page's state store from a test without anything in the shipped pages:
// an init script that watches the bundler's module registrations (chunks push
// [script, id, factory, ...] entries onto globalThis.TURBOPACK) and keeps the module
// that exports the store hook once it has run. Test-only; if the bundler changes its
// chunk format, `AppStore` in fixtures.ts fails with a clear message.

export const STORE_GLOBAL = "__e2eAppStore";

/** Serialised into the page by addInitScript; must not close over anything. */
export function captureAppStore(globalName: string): void {
  type Exports = Record<string, unknown>;
  type Factory = (this: unknown, ctx: { m?: { exports?: Exports } }, ...rest: unknown[]) => unknown;
  const scope = globalThis as unknown as Record<string, unknown>;

  const wrapFactory = (factory: Factory): Factory =>
    function (this: unknown, ctx, ...rest) {
      const result = factory.call(this, ctx, ...rest);
      const exported = ctx?.m?.exports;
      // Export names may be shortened in production builds: recognise the store by
      // its shape (a store hook whose state has the sign-in and language actions).
      if (exported && typeof exported === "object" && !(globalName in scope)) {
        for (const key of Object.keys(exported)) {
          try {
            const value = exported[key];
            if (typeof value !== "function") continue;
            const hook = value as unknown as { getState?: () => Record<string, unknown> };
            if (typeof hook.getState !== "function") continue;
            const state = hook.getState();
            if (typeof state?.login === "function" && typeof state?.setLanguage === "function") {
              scope[globalName] = value;
            }
          } catch {
            // A re-exported binding of a module still being evaluated: not the store.
          }
        }
      }
      return result;
    };

  // Factories may also sit in a nested list right after the script.
  const wrapFactories = (list: unknown[], from: number) => {
    for (let i = from; i < list.length; i++) {
      if (typeof list[i] === "function") list[i] = wrapFactory(list[i] as Factory);
      else if (Array.isArray(list[i])) wrapFactories(list[i] as unknown[], 0);
    }
  };
  const wrapEntry = (entry: unknown): unknown => {
    if (Array.isArray(entry)) wrapFactories(entry, 1);
    return entry;
  };

  const pending: unknown[] = [];
  Object.defineProperty(pending, "push", {
    value: (...entries: unknown[]) => Array.prototype.push.apply(pending, entries.map(wrapEntry)),
  });
  let current: unknown = pending;
  Object.defineProperty(globalThis, "TURBOPACK", {
    configurable: true,
    get: () => current,
    set: (value: unknown) => {
      // The runtime replaces the queue with its own registrar once it has started.
      const registrar = value as { push?: (entry: unknown) => unknown } | null;
      if (registrar && !Array.isArray(registrar) && typeof registrar.push === "function") {
        const push = registrar.push;
        registrar.push = (entry: unknown) => push.call(registrar, wrapEntry(entry));
      }
      current = value;
    },
  });
}
