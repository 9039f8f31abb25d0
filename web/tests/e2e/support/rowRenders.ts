// Counts how often list rows render (the sidebar's, by default), through the hook React offers
// its developer tools (it calls the hook after every commit, in production builds too).
// Test-only: an init script that installs the hook before React loads. A row is the component
// whose outermost element carries the row's data-testid.

export const ROW_RENDERS_GLOBAL = "__e2eRowRenders";

/**
 * Serialised into the page by addInitScript; must not close over anything. Given a name alone,
 * counts the sidebar's rows in `renders`; given test ids, counts each in `rendersOf` (and the
 * first in `renders`).
 */
export function countRowRenders(options: string | { global: string; testIds: string[] }): void {
  const globalName = typeof options === "string" ? options : options.global;
  const testIds = typeof options === "string" ? ["sidebar-row"] : options.testIds;
  type Fiber = {
    tag: number;
    key: string | null;
    flags: number;
    memoizedProps: Record<string, unknown> | null;
    child: Fiber | null;
    sibling: Fiber | null;
    return: Fiber | null;
  };
  const HOST_COMPONENT = 5;
  // Set on a fiber whose component function ran in the render being committed.
  const PERFORMED_WORK = 1;
  type Root = { current: Fiber };
  // A row's component fiber by test id and key (its own or its nearest keyed ancestor's), as of
  // the last commit counted. React keeps two fiber objects per component and works on the other
  // one whenever it visits it, so a fiber object that is still the same was not visited at all.
  let last = new Map<string, Fiber>();
  let lastRoot: Root | null = null;

  /** The rows of the committed tree; counts those that rendered when `count` is set. */
  const walk = (root: Root, count: boolean) => {
    const seen = new Map<string, Fiber>();
    const stack: Fiber[] = [root.current];
    while (stack.length) {
      const fiber = stack.pop()!;
      const testId = fiber.tag === HOST_COMPONENT ? fiber.memoizedProps?.["data-testid"] : undefined;
      if (typeof testId === "string" && testIds.includes(testId) && fiber.return) {
        const row = fiber.return;
        let keyed: Fiber | null = row;
        while (keyed && keyed.key === null) keyed = keyed.return;
        const key = `${testId} ${keyed?.key}`;
        seen.set(key, row);
        if (count && row !== last.get(key) && row.flags & PERFORMED_WORK) {
          counter.rendersOf[testId]++;
          if (testId === testIds[0]) counter.renders++;
        }
      }
      if (fiber.sibling) stack.push(fiber.sibling);
      if (fiber.child) stack.push(fiber.child);
    }
    last = seen;
  };

  const counter = {
    renders: 0,
    rendersOf: Object.fromEntries(testIds.map((id) => [id, 0])) as Record<string, number>,
    enabled: true,
    /** When React last committed (performance.now()). */
    lastCommitAt: 0,
    /** Stops counting: the walk over the tree costs time of its own. */
    pause() {
      counter.enabled = false;
    },
    /** Counts again, from the tree as it stands. */
    resume() {
      if (lastRoot) walk(lastRoot, false);
      counter.enabled = true;
    },
  };
  (globalThis as unknown as Record<string, unknown>)[globalName] = counter;

  const onCommit = (root: Root) => {
    counter.lastCommitAt = performance.now();
    lastRoot = root;
    if (counter.enabled) walk(root, true);
  };

  const renderers = new Map<number, unknown>();
  Object.defineProperty(globalThis, "__REACT_DEVTOOLS_GLOBAL_HOOK__", {
    configurable: true,
    value: {
      supportsFiber: true,
      isDisabled: false,
      renderers,
      inject(renderer: unknown) {
        renderers.set(renderers.size + 1, renderer);
        return renderers.size;
      },
      onCommitFiberRoot: (_id: number, root: Root) => onCommit(root),
      onCommitFiberUnmount() {},
      onPostCommitFiberRoot() {},
      onScheduleFiberRoot() {},
      checkDCE() {},
    },
  });
}
