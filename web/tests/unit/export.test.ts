import { describe, expect, it } from "vitest";
import { serializeConversations } from "@/lib/export";
import type { Conversation } from "@/store";

const utc = (iso: string) => new Date(iso);

const fixture: Conversation[] = [
  {
    id: "1767605400123-abc1234",
    title: 'Say "hi" in العربية 👋',
    messages: [
      {
        id: "1767605400200-m1",
        role: "user",
        content: 'line one\nline two\r\n\ttab "quoted" back\\slash',
        timestamp: utc("2026-01-05T09:30:00.007Z"),
        isStreaming: false,
      },
      {
        id: "1767605400300-m2",
        role: "assistant",
        content: "\u0000\u0001\u001f\b\f\u007f مرحبا 😀 \u2028",
        timestamp: utc("2026-01-05T09:30:01.250Z"),
        isStreaming: true,
      },
    ],
    createdAt: utc("2026-01-05T09:30:00.000Z"),
    updatedAt: utc("2026-01-05T09:30:01.250Z"),
  },
  {
    id: "1767519000000-empty",
    title: "New Chat",
    messages: [],
    createdAt: utc("2026-01-04T09:30:00.000Z"),
    updatedAt: utc("2026-01-04T23:59:59.999Z"),
  },
];

const expected = [
  "[",
  "  {",
  '    "id": "1767605400123-abc1234",',
  '    "title": "Say \\"hi\\" in العربية 👋",',
  '    "messages": [',
  "      {",
  '        "id": "1767605400200-m1",',
  '        "role": "user",',
  '        "content": "line one\\nline two\\r\\n\\ttab \\"quoted\\" back\\\\slash",',
  '        "timestamp": "2026-01-05T09:30:00.007Z",',
  '        "isStreaming": false',
  "      },",
  "      {",
  '        "id": "1767605400300-m2",',
  '        "role": "assistant",',
  '        "content": "\\u0000\\u0001\\u001f\\b\\f\u007f مرحبا 😀 \u2028",',
  '        "timestamp": "2026-01-05T09:30:01.250Z",',
  '        "isStreaming": true',
  "      }",
  "    ],",
  '    "createdAt": "2026-01-05T09:30:00.000Z",',
  '    "updatedAt": "2026-01-05T09:30:01.250Z"',
  "  },",
  "  {",
  '    "id": "1767519000000-empty",',
  '    "title": "New Chat",',
  '    "messages": [],',
  '    "createdAt": "2026-01-04T09:30:00.000Z",',
  '    "updatedAt": "2026-01-04T23:59:59.999Z"',
  "  }",
  "]",
].join("\n");

describe("serializeConversations", () => {
  it("writes the export file byte for byte", () => {
    // The suite runs away from UTC, so local-time dates would show here.
    expect(new Date(2026, 0, 5).getTimezoneOffset()).not.toBe(0);
    const text = serializeConversations(fixture);
    expect(text).toBe(expected);
    expect(JSON.parse(text)[0].messages[0].content).toBe(fixture[0].messages[0].content);
  });

  it("writes exactly [] for no conversations", () => {
    expect(serializeConversations([])).toBe("[]");
  });

  it("writes only the listed members, in their order", () => {
    const extra = { ...fixture[1], secret: "x", messages: [] } as Conversation & { secret: string };
    const text = serializeConversations([extra]);
    expect(text).not.toContain("secret");
    expect(Object.keys(JSON.parse(text)[0])).toEqual(["id", "title", "messages", "createdAt", "updatedAt"]);
  });
});
