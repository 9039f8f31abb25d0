import { Download, Info, Key, Keyboard, Palette, Shield, User, type LucideIcon } from "lucide-react";
import type { TranslationKey } from "@/i18n";

export type SettingsTab = "profile" | "api" | "appearance" | "privacy" | "shortcuts" | "data" | "about";

export interface TabEntry {
  id: SettingsTab;
  label: TranslationKey;
  icon: LucideIcon;
}

/** The panel's tabs in the order the tab list shows them. */
export const SETTINGS_TABS: readonly TabEntry[] = [
  { id: "profile", label: "profile", icon: User },
  { id: "api", label: "apiDocs", icon: Key },
  { id: "appearance", label: "appearance", icon: Palette },
  { id: "privacy", label: "privacy", icon: Shield },
  { id: "shortcuts", label: "shortcuts", icon: Keyboard },
  { id: "data", label: "data", icon: Download },
  { id: "about", label: "about", icon: Info },
];
