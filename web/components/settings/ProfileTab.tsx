"use client";

import { ChevronRight, Lock } from "lucide-react";
import { useTranslation } from "@/i18n";
import { planLabel } from "@/lib/planLabel";
import { cn } from "@/lib/utils";
import { useAppStore } from "@/store";
import { FIELD_CLASS, LABEL_CLASS } from "./fieldStyle";
import { ProfileField } from "./ProfileField";
import { TabHeading } from "./TabHeading";

export interface ProfileDraft {
  editName: string;
  editEmail: string;
  setEditName: (value: string) => void;
  setEditEmail: (value: string) => void;
}

/** Name and e-mail (stored when a field loses focus), the plan, and the password entry. */
export function ProfileTab({ editName, editEmail, setEditName, setEditEmail }: ProfileDraft) {
  const { t } = useTranslation();
  const plan = useAppStore((state) => state.user?.plan ?? "free");
  const updateProfile = useAppStore((state) => state.updateProfile);

  return (
    <div className="flex flex-col gap-6">
      <TabHeading>{t("profileTitle")}</TabHeading>
      <ProfileField
        label={t("displayName")}
        value={editName}
        onChange={setEditName}
        onCommit={() => updateProfile({ name: editName })}
      />
      <ProfileField
        label={t("emailAddress")}
        value={editEmail}
        onChange={setEditEmail}
        onCommit={() => updateProfile({ email: editEmail })}
      />
      <div>
        <span className={LABEL_CLASS}>{t("currentPlan")}</span>
        <div data-testid="settings-plan" className={cn(FIELD_CLASS, "flex items-center justify-between")}>
          <span>{planLabel(plan, t)}</span>
          <span className="rounded-full bg-brand-secondary/10 px-2 py-0.5 text-[10px] font-medium text-brand-secondary">
            Active
          </span>
        </div>
      </div>
      <div>
        <span className={LABEL_CLASS}>Change Password</span>
        {/* Nothing behind it yet: the button is shown, and does nothing. */}
        <button
          type="button"
          className={cn(
            FIELD_CLASS,
            "flex items-center gap-2 text-muted-foreground transition-colors hover:border-brand-secondary hover:text-foreground",
          )}
        >
          <Lock size={14} aria-hidden />
          Update password
          <ChevronRight size={14} className="ms-auto" aria-hidden />
        </button>
      </div>
    </div>
  );
}
