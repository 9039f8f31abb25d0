// How each Markdown element of a message is drawn; elements not listed keep the page's base
// styles (headings at the size and weight of the text around them, images within the width).
import { Image as ImageIcon } from "lucide-react";
import { createElement, useContext, type ComponentProps, type MouseEvent } from "react";
import type { Components, ExtraProps } from "react-markdown";
import { blockCode, codeLanguage } from "@/lib/markdown";
import { prefersReducedMotion } from "@/lib/motion";
import { cn } from "@/lib/utils";
import { CodeBlock, OpenCodeBlock, OpenFenceContext } from "./CodeBlock";

type Props<Tag extends keyof React.JSX.IntrinsicElements> = ComponentProps<Tag> & ExtraProps;

// An address the sanitising emptied leads nowhere: without this, a click would open the
// page itself in a new window.
const stay = (event: MouseEvent) => event.preventDefault();

// A link within the reply (a footnote and its way back) scrolls to its target. Every reply
// numbers its footnotes from 1, so the target is the nearest one around the link, not the
// document's first of that name; the address bar is left alone.
function scrollWithinReply(event: MouseEvent<HTMLAnchorElement>) {
  event.preventDefault();
  const selector = `#${CSS.escape(decodeURIComponent(event.currentTarget.hash.slice(1)))}`;
  for (let scope = event.currentTarget.parentElement; scope !== null; scope = scope.parentElement) {
    const target = scope.querySelector(selector);
    if (target !== null) {
      target.scrollIntoView({ block: "nearest", behavior: prefersReducedMotion() ? "instant" : "smooth" });
      return;
    }
  }
}

// Every other link asks for a new window without opener or referrer; in the desktop host the
// link opener hands web and mail addresses to the default browser instead. A title is not shown.
function Link({ node: _node, title: _title, href, className, ...rest }: Props<"a">) {
  const look = cn("text-brand-secondary underline underline-offset-2 hover:text-brand-accent", className);
  if (href?.startsWith("#")) return <a {...rest} href={href} onClick={scrollWithinReply} className={look} />;
  return <a {...rest} href={href} target="_blank" rel="noopener noreferrer" onClick={href ? undefined : stay} className={look} />;
}

// Both inline code and a fence without a language are the violet chip. Inside the dark panel of
// a fence the chip takes the panel's background (see `pre` below): the light theme's muted chip
// under the panel's light code colour would be unreadable.
// The fence still open is the one that runs to the end of the streaming text.
function Code({ node, className, children, dir }: Props<"code">) {
  const openFenceEnd = useContext(OpenFenceContext);
  const language = codeLanguage(className);
  if (language === null) return <code dir={dir} className="rounded-md bg-muted px-1.5 py-0.5">{children}</code>;
  const code = blockCode(String(children ?? ""));
  if (openFenceEnd !== null && node?.position?.end.offset === openFenceEnd) return <OpenCodeBlock language={language} code={code} />;
  return <CodeBlock language={language} code={code} />;
}

/** A block drawn with `className`, keeping only its text and its direction. */
const block =
  <Tag extends "p" | "blockquote" | "th" | "td" | "pre">(Tag: Tag, className: string) =>
  ({ children, dir }: Props<Tag>) =>
    createElement(Tag, { dir, className }, children);

export const markdownElements: Components = {
  // Every block carries the direction of its own text (`dir`, from the direction pass), and
  // its alignment and its markers' side follow it.
  p: block("p", "mb-2 text-sm leading-relaxed last:mb-0"),
  ul: ({ node: _node, className, ...rest }) => (
    <ul {...rest} className={cn("list-inside list-disc space-y-1 text-sm", className)} />
  ),
  // Keeps the number the list starts with: a list the text resumes after a code block goes on.
  ol: ({ node: _node, className, ...rest }) => (
    <ol {...rest} className={cn("list-inside list-decimal space-y-1 text-sm", className)} />
  ),
  blockquote: block("blockquote", "my-2 border-s-2 border-brand-secondary ps-3 text-sm text-muted-foreground italic"),
  // A table reads as most of its cells do: a mostly Arabic one has its first column on the right.
  table: ({ children, dir }) => (
    <div dir={dir} className="my-3 overflow-x-auto rounded-lg border border-border">
      <table className="min-w-full text-xs">{children}</table>
    </div>
  ),
  // Every reply's cells read alike, whatever markers their text has: at the start of their own
  // direction. The markers' style is dropped for that.
  th: block("th", "border-b border-border bg-surface-secondary px-3 py-2 text-start font-semibold"),
  td: block("td", "border-b border-border px-3 py-2 text-start"),
  hr: () => <hr className="my-4 border-border" />,
  pre: block("pre", "[&>code]:bg-transparent"),
  a: Link,
  code: Code,
};

const WEB_ADDRESS = /^https?:\/\//i;

// An image of a model's reply is never fetched: a web address becomes a link that the desktop's
// browser opens (through the link opener, as every link), anything else its description alone.
function ImageLink({ src, alt }: Props<"img">) {
  const address = typeof src === "string" && WEB_ADDRESS.test(src) ? src : undefined;
  const label = alt || address || "";
  return (
    <span data-testid="reply-image" className="inline-flex items-center gap-1">
      <ImageIcon size={13} className="shrink-0 text-brand-secondary" />
      {address ? <Link href={address}>{label}</Link> : label}
    </span>
  );
}

/** The elements of a connected model's reply: its output is untrusted, so its images are links. */
export const modelMarkdownElements: Components = { ...markdownElements, img: ImageLink };
