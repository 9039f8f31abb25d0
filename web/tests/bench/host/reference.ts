// The side-by-side reference of the fast stream: the same stream drawn by the simplest page in
// the same engine (WebKitGTK's MiniBrowser, driven through WebKitWebDriver as the program is),
// one preformatted block per paragraph, measured as the program is.
import http from "node:http";
import type { AddressInfo } from "node:net";
import { startHost } from "../../e2e/webdriver/harness";
import type { ModelServer } from "../../e2e/webdriver/modelServer";
import { startFrameWork, stopFrameWork } from "./frameWork";

export const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

// Reads the stream with fetch(), sets each paragraph's text as its pieces come, and keeps to the
// bottom at most ten times a second with an instant scroll, as the program does.
const PAGE = `<!doctype html>
<meta charset="utf-8">
<title>Reference</title>
<style>body { font: 14px/1.6 sans-serif; margin: 16px; } pre { white-space: pre-wrap; margin: 0 0 8px; font: inherit; }</style>
<body>
<script>
window.benchStream = async (message) => {
  const answer = await fetch("/v1/chat/completions", {
    method: "POST",
    headers: { "content-type": "application/json" },
    body: JSON.stringify({ model: "echo", stream: true, messages: [{ role: "user", content: message }] }),
  });
  const reader = answer.body.pipeThrough(new TextDecoderStream()).getReader();
  let events = "", text = "", from = 0, block = null, scrolled = -Infinity;
  const toEnd = () => { document.scrollingElement.scrollTop = document.scrollingElement.scrollHeight; scrolled = performance.now(); };
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    events += value;
    const records = events.split("\\n\\n");
    events = records.pop();
    for (const record of records) {
      const data = record.startsWith("data: ") ? record.slice(6) : "";
      if (data === "" || data === "[DONE]") continue;
      text += JSON.parse(data).choices[0]?.delta?.content ?? "";
    }
    const paragraphs = text.slice(from).split("\\n\\n");
    for (let i = 0; i < paragraphs.length; i++) {
      if (block === null) block = document.body.appendChild(document.createElement("pre"));
      block.textContent = paragraphs[i];
      if (i < paragraphs.length - 1) {
        from += paragraphs[i].length + 2;
        block = null;
      }
    }
    if (performance.now() - scrolled >= 100) toEnd();
  }
  toEnd();
  return text;
};
</script>`;

/** Serves the page, and passes its requests on to the model server (which sends no CORS headers). */
async function servePage(server: ModelServer): Promise<{ url: string; close(): Promise<void> }> {
  const target = new URL(server.url);
  const front = http.createServer((request, response) => {
    if (request.method === "GET") {
      response.writeHead(200, { "content-type": "text/html; charset=utf-8" });
      response.end(PAGE);
      return;
    }
    const onward = http.request(
      { host: target.hostname, port: target.port, path: request.url, method: request.method, headers: request.headers },
      (answer) => {
        response.writeHead(answer.statusCode ?? 502, answer.headers);
        answer.pipe(response);
      },
    );
    request.pipe(onward);
  });
  await new Promise<void>((listening) => front.listen(0, "127.0.0.1", listening));
  return {
    url: `http://127.0.0.1:${(front.address() as AddressInfo).port}/`,
    close: () => new Promise((closed) => front.close(() => closed())),
  };
}

/**
 * The work per frame of the reference page in MiniBrowser while the server streams its answer to
 * `message` (the server's scenario set by the caller), in a view of `size` CSS pixels; and the text
 * it received.
 */
export async function referenceStream(
  server: ModelServer,
  message: string,
  size: { width: number; height: number },
  timeoutMs: number,
): Promise<{ busy: number[]; text: string }> {
  const page = await servePage(server);
  const browser = await startHost({ program: MINIBROWSER, startPage: false });
  try {
    await browser.navigate(page.url);
    // The same view as the program's: the window is sized once, then corrected by what its
    // toolbar and frame take.
    await browser.resizeWindow(size.width, size.height);
    const inner = await browser.run(() => ({ width: innerWidth, height: innerHeight }));
    await browser.resizeWindow(size.width * 2 - inner.width, size.height * 2 - inner.height);
    await browser.scriptTimeout(timeoutMs);
    await startFrameWork(browser);
    const text = await browser.run((said: string) => (window as unknown as { benchStream(m: string): Promise<string> }).benchStream(said), message);
    return { busy: await stopFrameWork(browser), text };
  } finally {
    await browser.close();
    await page.close();
  }
}
