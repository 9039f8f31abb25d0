import { resolveObjectURL, type Blob } from "node:buffer";
import { describe, expect, it, vi } from "vitest";
import { serializeConversations } from "@/lib/export";
import { clearAfterConfirmation, exportConversations } from "@/lib/exportDownload";
import type { Conversation } from "@/store";

/** A document whose links record what they held at the moment they were clicked (and have nowhere to be inserted). */
function recordingDocument() {
  const clicks: { href: string; download: string; blob: Blob | undefined }[] = [];
  const doc = {
    createElement: (tag: string) => {
      expect(tag).toBe("a");
      const link = {
        href: "",
        download: "",
        click: () => clicks.push({ href: link.href, download: link.download, blob: resolveObjectURL(link.href) }),
      };
      return link;
    },
  } as unknown as Document;
  return { doc, clicks };
}

const conversation: Conversation = {
  id: "1767605400123-abc1234",
  title: "مرحبا \"quoted\"",
  messages: [],
  createdAt: new Date("2026-01-05T09:30:00.000Z"),
  updatedAt: new Date("2026-01-05T09:30:00.000Z"),
};

describe("exportConversations", () => {
  it.each([
    ["no conversations", [], "[]"],
    ["one conversation", [conversation], serializeConversations([conversation])],
  ])("with %s clicks one detached link to a JSON file of the exact text, then releases the address", async (_, list, text) => {
    const { doc, clicks } = recordingDocument();
    exportConversations(list, doc);

    expect(clicks).toHaveLength(1);
    const [click] = clicks;
    expect(click.download).toBe("nakhlora-conversations.json");
    expect(click.href).toMatch(/^blob:/);
    expect(click.blob?.type).toBe("application/json");
    expect(Buffer.from(await click.blob!.arrayBuffer()).equals(Buffer.from(text, "utf8"))).toBe(true);
    // Released right after the click.
    expect(resolveObjectURL(click.href)).toBeUndefined();
  });
});

describe("clearAfterConfirmation", () => {
  it.each([
    [false, 0],
    [true, 1],
  ])("asks once with the fixed English text; answered %s it clears %i time(s)", (answer, clears) => {
    const confirm = vi.fn(() => answer);
    const clear = vi.fn();
    expect(clearAfterConfirmation(confirm, clear)).toBe(answer);
    expect(confirm.mock.calls).toEqual([["Are you sure? This will delete all conversations."]]);
    expect(clear).toHaveBeenCalledTimes(clears);
  });
});
