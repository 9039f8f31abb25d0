import type { Viewport } from "next";
import type { ReactNode } from "react";
import { HostProvider } from "@/components/host/HostProvider";
import { HostTitlebar } from "@/components/host/HostTitlebar";
import "@/styles/globals.css";

const TITLE = "Nakhlora AI - Your Intelligent Assistant";
const SOCIAL_DESCRIPTION =
  "Advanced AI-powered platform for intelligent conversations and productivity.";
const KEYWORDS = ["AI", "Nakhlora", "Chat", "Assistant", "GPT", "Artificial Intelligence", "Saudi Arabia"];

// React places the charset and viewport tags at the very top of the head (the
// encoding must be declared within the first bytes), so only the viewport goes
// through Next's API. Everything else is written out below, where its order is ours.
export const viewport: Viewport = {
  width: "device-width",
  initialScale: 1,
  maximumScale: 1,
};

export default function RootLayout({ children }: { children: ReactNode }) {
  return (
    <html lang="en" className="dark">
      <head>
        <link rel="icon" href="/nakhlora_ai_logo.png" type="image/png" />
        <link rel="apple-touch-icon" href="/nakhlora_ai_logo.png" />
        <meta name="apple-mobile-web-app-capable" content="yes" />
        <meta name="apple-mobile-web-app-status-bar-style" content="black-translucent" />
        <meta name="mobile-web-app-capable" content="yes" />

        <meta name="theme-color" media="(prefers-color-scheme: light)" content="#FAFBFC" />
        <meta name="theme-color" media="(prefers-color-scheme: dark)" content="#0B0F19" />
        <title>{TITLE}</title>
        <meta
          name="description"
          content="Nakhlora AI is an advanced AI-powered platform for intelligent conversations, code generation, creative writing, and research assistance."
        />
        <meta name="author" content="Nakhlora AI" />
        <meta name="creator" content="Nakhlora AI" />
        <meta name="publisher" content="Nakhlora AI" />
        <meta name="keywords" content={KEYWORDS.join(",")} />
        <meta name="robots" content="index, follow" />
        <meta property="og:title" content={TITLE} />
        <meta property="og:description" content={SOCIAL_DESCRIPTION} />
        <meta property="og:site_name" content="Nakhlora AI" />
        <meta property="og:locale" content="en_US" />
        <meta property="og:type" content="website" />
        <meta name="twitter:card" content="summary_large_image" />
        <meta name="twitter:title" content="Nakhlora AI" />
        <meta name="twitter:description" content={SOCIAL_DESCRIPTION} />
        <link rel="icon" href="/favicon.ico" type="image/x-icon" sizes="16x16" />
        <link rel="icon" href="/nakhlora_ai_logo.png" />
        <link rel="apple-touch-icon" href="/nakhlora_ai_logo.png" />
      </head>
      <body className="flex h-screen w-screen flex-col antialiased">
        <HostProvider>
          <HostTitlebar />
          {/* Pages scroll in here; the title bar above stays put. */}
          <div className="min-h-0 w-full flex-1 overflow-auto">{children}</div>
        </HostProvider>
      </body>
    </html>
  );
}
