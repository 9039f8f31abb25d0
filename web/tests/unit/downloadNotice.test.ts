import { describe, expect, it } from "vitest";
import { downloadNotice } from "@/lib/downloadNotice";

const saved = { file: "Nakhlora AI_1.0.0_x64-setup.exe", folder: "/home/sara/Downloads", saved: true, reason: "" };
const failed = { ...saved, saved: false, reason: "cannot create the folder /home/sara/Downloads: File exists" };

describe("the notice of a download's end", () => {
  it.each([
    ["en", saved, "Download saved", `${saved.file} — ${saved.folder}`],
    ["ar", saved, "تم حفظ التنزيل", `${saved.file} — ${saved.folder}`],
    ["en", failed, "Download failed", `${failed.file}: ${failed.reason}`],
    ["ar", failed, "تعذّر حفظ التنزيل", `${failed.file}: ${failed.reason}`],
    ["en", { ...failed, reason: "" }, "Download failed", failed.file],
  ])("in %s", (language, end, title, body) => {
    expect(downloadNotice(end, language)).toEqual({ title, body });
  });
});
