import { Globe, Shield, Sparkles, Zap, type LucideIcon } from "lucide-react";

import type { TranslationKey } from "@/i18n";

export interface SellingPoint {
  icon: LucideIcon;
  /** Icon colour; its tile is the same colour at 10 %. */
  colour: string;
  title: TranslationKey;
  description: TranslationKey;
}

export const SELLING_POINTS: readonly SellingPoint[] = [
  { icon: Zap, colour: "bg-[#F59E0B]/10 text-[#F59E0B]", title: "sellingFastTitle", description: "sellingFastText" },
  { icon: Shield, colour: "bg-[#10B981]/10 text-[#10B981]", title: "sellingSecureTitle", description: "sellingSecureText" },
  { icon: Globe, colour: "bg-[#3B82F6]/10 text-[#3B82F6]", title: "sellingBilingualTitle", description: "sellingBilingualText" },
  { icon: Sparkles, colour: "bg-[#A855F7]/10 text-[#A855F7]", title: "sellingAiTitle", description: "sellingAiText" },
];

/** Translated labels; the values read the same in both languages. */
export const REQUIREMENTS: readonly { label: TranslationKey; value: string }[] = [
  { label: "requirementOs", value: "Windows 10/11 (64-bit)" },
  { label: "requirementProcessor", value: "Intel/AMD 64-bit" },
  { label: "requirementRam", value: "4 GB" },
  { label: "requirementDisk", value: "~150 MB" },
];

/** The installer the bundle carries; the browser saves it under the path's last segment. */
export const INSTALLER_PATH = "/Nakhlora AI_1.0.0_x64-setup.exe";
