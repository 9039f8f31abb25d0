"use client";

import { Globe, Monitor, Moon, Palette, Sun, Type, type LucideIcon } from "lucide-react";
import { useTranslation, type TranslationKey } from "@/i18n";
import { useAppStore, type FontSize, type Language, type Theme } from "@/store";
import { GroupHeading } from "./GroupHeading";
import { OptionTile } from "./OptionTile";
import { TabHeading } from "./TabHeading";

const THEMES: readonly { value: Theme; label: TranslationKey; icon: LucideIcon }[] = [
  { value: "light", label: "light", icon: Sun },
  { value: "dark", label: "dark", icon: Moon },
  { value: "system", label: "system", icon: Monitor },
];

// Each language is named in its own script, above its English name, in both languages.
const LANGUAGES: readonly { value: Language; native: string; english: string }[] = [
  { value: "en", native: "English", english: "English" },
  { value: "ar", native: "العربية", english: "Arabic" },
];

// Samples in rem, so they follow the size they stand for.
const FONT_SIZES: readonly { value: FontSize; label: TranslationKey; sample: string }[] = [
  { value: "small", label: "small", sample: "text-[0.75rem]" },
  { value: "medium", label: "medium", sample: "text-[1rem]" },
  { value: "large", label: "large", sample: "text-[1.25rem]" },
];

/** Theme, language and font size; a press takes effect at once. */
export function AppearanceTab() {
  const { t } = useTranslation();
  const theme = useAppStore((state) => state.theme);
  const language = useAppStore((state) => state.language);
  const fontSize = useAppStore((state) => state.fontSize);
  const setTheme = useAppStore((state) => state.setTheme);
  const setLanguage = useAppStore((state) => state.setLanguage);
  const setFontSize = useAppStore((state) => state.setFontSize);

  return (
    <div className="flex flex-col gap-8">
      <TabHeading>{t("appearance")}</TabHeading>
      <section>
        <GroupHeading icon={Palette}>{t("theme")}</GroupHeading>
        <div className="grid grid-cols-3 gap-2">
          {THEMES.map(({ value, label, icon: Icon }) => (
            <OptionTile key={value} selected={theme === value} onSelect={() => setTheme(value)} className="gap-2">
              <Icon size={18} aria-hidden />
              <span className="text-xs font-medium">{t(label)}</span>
            </OptionTile>
          ))}
        </div>
      </section>
      <section>
        <GroupHeading icon={Globe}>{t("language")}</GroupHeading>
        <div className="grid grid-cols-2 gap-2">
          {LANGUAGES.map(({ value, native, english }) => (
            <OptionTile key={value} selected={language === value} onSelect={() => setLanguage(value)} className="gap-1">
              <span className="text-sm font-medium">{native}</span>
              <span className="text-[10px]">{english}</span>
            </OptionTile>
          ))}
        </div>
      </section>
      <section>
        <GroupHeading icon={Type}>{t("fontSize")}</GroupHeading>
        <div className="grid grid-cols-3 gap-2">
          {FONT_SIZES.map(({ value, label, sample }) => (
            <OptionTile
              key={value}
              selected={fontSize === value}
              onSelect={() => setFontSize(value)}
              hoverable={false}
              className="gap-1.5"
            >
              <span className={`${sample} font-bold`}>Aa</span>
              <span className="text-[10px]">{t(label)}</span>
            </OptionTile>
          ))}
        </div>
      </section>
    </div>
  );
}
