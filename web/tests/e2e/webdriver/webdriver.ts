// The W3C WebDriver protocol, as far as the tests need it.

export class WebDriverError extends Error {}

export async function request(url: string, method: "GET" | "POST" | "DELETE", body?: unknown, timeoutMs = 60_000): Promise<unknown> {
  const response = await fetch(url, {
    method,
    headers: body === undefined ? undefined : { "Content-Type": "application/json" },
    body: body === undefined ? undefined : JSON.stringify(body),
    signal: AbortSignal.timeout(timeoutMs),
  });
  const payload = (await response.json()) as { value: unknown };
  const value = payload.value as { error?: string; message?: string } | null;
  if (!response.ok || (value && typeof value === "object" && "error" in value && value.error)) {
    throw new WebDriverError(`${method} ${url}: ${value?.error}: ${value?.message}`);
  }
  return payload.value;
}

// Runs the source of a Node-side function in the page, with the arguments WebDriver passes;
// a page exception comes back as a value so that its text can be reported.
export function runnerScript(source: string): string {
  return `
    const done = arguments[arguments.length - 1];
    const args = Array.prototype.slice.call(arguments, 0, -1);
    try {
      Promise.resolve((${source}).apply(null, args)).then(
        (value) => done({ ok: value === undefined ? null : value }),
        (error) => done({ thrown: String(error && error.stack ? error.stack : error) }));
    } catch (error) {
      done({ thrown: String(error) });
    }`;
}
