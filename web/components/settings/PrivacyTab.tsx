"use client";

import { Shield } from "lucide-react";
import { useId } from "react";
import { useTranslation, type TranslationKey } from "@/i18n";
import { offerToDeleteSaved } from "@/lib/historyControl";
import { useAppStore, type AppState } from "@/store";
import { SettingsCard } from "./SettingsCard";
import { TabHeading } from "./TabHeading";
import { Toggle } from "./Toggle";

type Preference = "saveHistory" | "shareData" | "notifications";

const SWITCHES: readonly {
  field: Preference;
  setter: "setSaveHistory" | "setShareData" | "setNotifications";
  description: TranslationKey;
}[] = [
  { field: "saveHistory", setter: "setSaveHistory", description: "saveHistoryDesc" },
  { field: "shareData", setter: "setShareData", description: "shareDataDesc" },
  { field: "notifications", setter: "setNotifications", description: "notificationsDesc" },
];

function PreferenceRow({ field, setter, description }: (typeof SWITCHES)[number]) {
  const { t } = useTranslation();
  const titleId = useId();
  const value = useAppStore((state: AppState) => state[field]);
  const set = useAppStore((state: AppState) => state[setter]);
  return (
    <SettingsCard className="flex items-center justify-between gap-4 p-3">
      <div>
        <p id={titleId} className="text-sm font-medium text-foreground">
          {t(field)}
        </p>
        <p className="text-[11px] text-muted-foreground">{t(description)}</p>
      </div>
      <Toggle
        checked={value}
        onChange={(on) => {
          set(on);
          if (field === "saveHistory" && !on) offerToDeleteSaved();
        }}
        labelledBy={titleId}
      />
    </SettingsCard>
  );
}

/** Three preferences the store keeps, and a word on security. */
export function PrivacyTab() {
  const { t } = useTranslation();
  return (
    <div className="flex flex-col gap-4">
      <TabHeading>{t("privacy")}</TabHeading>
      {SWITCHES.map((entry) => (
        <PreferenceRow key={entry.field} {...entry} />
      ))}
      <div className="border-t border-border pt-4">
        <h3 className="mb-2 flex items-center gap-2 text-xs font-medium text-foreground">
          <Shield size={14} className="text-brand-secondary" aria-hidden />
          Security
        </h3>
        {/* Isolated, so the English sentence keeps its full stop at its end in a right-to-left layout. */}
        <p className="text-[11px] text-muted-foreground">
          <bdi>Your data is encrypted end-to-end. We never share your conversations with third parties.</bdi>
        </p>
      </div>
    </div>
  );
}
