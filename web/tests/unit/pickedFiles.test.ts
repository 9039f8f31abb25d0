import { describe, expect, it } from "vitest";
import { en } from "@/i18n/translations";
import { LIMITS } from "@/lib/limits";
import { readForModel } from "@/lib/pickedFiles";

function toastStore() {
  const toasts: string[] = [];
  return { toasts, getState: () => ({ language: "en" as const, addToast: (_type: string, message: string) => void toasts.push(message) }) };
}

const file = (name: string, bytes: number) => new File(["x".repeat(bytes)], name, { type: "text/plain" });

describe("the files that go with one message", () => {
  it("are refused, named, once they would take the message past what it carries", async () => {
    const store = toastStore();
    const third = Math.floor(LIMITS.attachedFilesBytes / 3);
    const kept = await readForModel([file("a.txt", third), file("b.txt", third + 2), file("c.txt", third), file("d.txt", LIMITS.attachedFilesBytes - 2 * third - 2)], store);
    expect(kept.map((f) => f.name)).toEqual(["a.txt", "b.txt", "d.txt"]);
    expect(store.toasts).toEqual([`c.txt ${en.filesOverTotal}`]);
  });

  it("still refuse a file that is too large alone or not text, whatever the total", async () => {
    const store = toastStore();
    const binary = new File([new Uint8Array([104, 0, 105])], "bin.dat");
    const kept = await readForModel([file("big.txt", LIMITS.attachedFileBytes + 1), binary, file("ok.txt", 10)], store);
    expect(kept.map((f) => f.name)).toEqual(["ok.txt"]);
    expect(store.toasts).toEqual([`big.txt ${en.fileTooLarge}`, `bin.dat ${en.fileNotText}`]);
  });
});
