// Checks the documents of the static export (web/out, made by `next build`): the
// root element, the head entries in order, and the body column around the page.
import { existsSync, readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";

const OUT = fileURLToPath(new URL("../../out/", import.meta.url));
const built = existsSync(`${OUT}index.html`);

const TITLE = "Nakhlora AI - Your Intelligent Assistant";
const SOCIAL = "Advanced AI-powered platform for intelligent conversations and productivity.";
const LOGO = "/nakhlora_ai_logo.png";

// The listed entries, in order, as [tag, attributes]. Charset and viewport stand
// first: React always writes them at the top of the head.
const LISTED: [string, Record<string, string>][] = [
  ["meta", { charSet: "utf-8" }],
  ["meta", { name: "viewport", content: "width=device-width, initial-scale=1, maximum-scale=1" }],
  ["link", { rel: "icon", href: LOGO, type: "image/png" }],
  ["link", { rel: "apple-touch-icon", href: LOGO }],
  ["meta", { name: "apple-mobile-web-app-capable", content: "yes" }],
  ["meta", { name: "apple-mobile-web-app-status-bar-style", content: "black-translucent" }],
  ["meta", { name: "mobile-web-app-capable", content: "yes" }],
  ["meta", { name: "theme-color", media: "(prefers-color-scheme: light)", content: "#FAFBFC" }],
  ["meta", { name: "theme-color", media: "(prefers-color-scheme: dark)", content: "#0B0F19" }],
  ["title", { text: TITLE }],
  [
    "meta",
    {
      name: "description",
      content:
        "Nakhlora AI is an advanced AI-powered platform for intelligent conversations, code generation, creative writing, and research assistance.",
    },
  ],
  ["meta", { name: "author", content: "Nakhlora AI" }],
  ["meta", { name: "creator", content: "Nakhlora AI" }],
  ["meta", { name: "publisher", content: "Nakhlora AI" }],
  ["meta", { name: "keywords", content: "AI,Nakhlora,Chat,Assistant,GPT,Artificial Intelligence,Saudi Arabia" }],
  ["meta", { name: "robots", content: "index, follow" }],
  ["meta", { property: "og:title", content: TITLE }],
  ["meta", { property: "og:description", content: SOCIAL }],
  ["meta", { property: "og:site_name", content: "Nakhlora AI" }],
  ["meta", { property: "og:locale", content: "en_US" }],
  ["meta", { property: "og:type", content: "website" }],
  ["meta", { name: "twitter:card", content: "summary_large_image" }],
  ["meta", { name: "twitter:title", content: "Nakhlora AI" }],
  ["meta", { name: "twitter:description", content: SOCIAL }],
  ["link", { rel: "icon", href: "/favicon.ico", type: "image/x-icon", sizes: "16x16" }],
  ["link", { rel: "icon", href: LOGO }],
  ["link", { rel: "apple-touch-icon", href: LOGO }],
];

const LOGO_PRELOAD: [string, Record<string, string>] = [
  "link",
  { rel: "preload", href: "/LIGHT_LOGO.png", as: "image", fetchPriority: "high" },
];
const NOINDEX: [string, Record<string, string>] = ["meta", { name: "robots", content: "noindex" }];

function decode(text: string): string {
  return text.replace(/&quot;/g, '"').replace(/&#x27;/g, "'").replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&amp;/g, "&");
}

/** The head's meta, link and title elements, leaving out the build's own style sheet and script links. */
function headEntries(html: string): [string, Record<string, string>][] {
  const head = html.match(/<head>([\s\S]*?)<\/head>/)![1];
  const entries: [string, Record<string, string>][] = [];
  for (const [, tag, attrs, text] of head.matchAll(/<(meta|link|title)\b([^>]*?)\/?>(?:([^<]*)<\/title>)?/g)) {
    const fields = Object.fromEntries(
      [...attrs.matchAll(/([\w:-]+)="([^"]*)"/g)].map(([, k, v]) => [k, decode(v)]),
    );
    if (tag === "link" && (fields.rel === "stylesheet" || fields.as === "script")) continue;
    entries.push([tag, tag === "title" ? { text: decode(text) } : fields]);
  }
  return entries;
}

describe.skipIf(!built)("built documents (run `next build` first)", () => {
  const read = (page: string) => readFileSync(`${OUT}${page}`, "utf8");

  it.each([
    ["index.html", LISTED],
    ["auth.html", [LISTED[0], LISTED[1], LOGO_PRELOAD, ...LISTED.slice(2)]],
    ["pricing.html", [LISTED[0], LISTED[1], LOGO_PRELOAD, ...LISTED.slice(2)]],
    ["download.html", [LISTED[0], LISTED[1], LOGO_PRELOAD, ...LISTED.slice(2)]],
    ["404.html", [LISTED[0], LISTED[1], LOGO_PRELOAD, NOINDEX, ...LISTED.slice(2)]],
  ])("%s has the head entries in order", (page, expected) => {
    expect(headEntries(read(page))).toEqual(expected);
  });

  it.each(["index.html", "auth.html", "pricing.html", "download.html", "404.html"])(
    "%s starts as English, dark, with the page inside the scrolling column",
    (page) => {
      const html = read(page);
      expect(html).toMatch(/<html lang="en" class="dark">/);
      expect(html).toMatch(/<body class="flex h-screen w-screen flex-col antialiased">/);
      expect(html).toMatch(/<div class="min-h-0 w-full flex-1 overflow-auto">/);
    },
  );

  it.each(["index", "auth", "pricing", "download"])("has the page payload %s.txt", (page) => {
    expect(existsSync(`${OUT}${page}.txt`)).toBe(true);
  });

  it("style sheet starts with the web-font import and defines no fonts of its own", () => {
    const html = read("index.html");
    const href = html.match(/<link rel="stylesheet" href="([^"]+)"/)![1];
    const css = readFileSync(`${OUT}${href.slice(1)}`, "utf8");
    expect(css).toMatch(
      /^@import "https:\/\/fonts\.googleapis\.com\/css2\?family=Inter:wght@300;400;500;600;700;800&family=Tajawal:wght@300;400;500;700;800&family=JetBrains\+Mono:wght@400;500;600&display=swap";/,
    );
    expect(css).not.toContain("@web-fonts");
    expect(css).not.toContain("@font-face");
  });
});
