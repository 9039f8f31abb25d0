// The signed-in workspace is a chunk of its own: the first document (`/`, which moves a
// visitor on to /auth) must not pay for it.
export const loadWorkspace = () => import("./ChatWorkspace");

/** Fetches the workspace while the browser is idle, so it shows at once after a sign-in. */
export function warmWorkspace(): () => void {
  const load = () => void loadWorkspace();
  if (typeof requestIdleCallback === "function") {
    const handle = requestIdleCallback(load);
    return () => cancelIdleCallback(handle);
  }
  const timer = setTimeout(load, 0);
  return () => clearTimeout(timer);
}
