/** The look of the profile's text fields, shared by the boxes drawn like them. */
export const FIELD_CLASS =
  "w-full rounded-xl border border-border bg-surface-secondary px-3 py-2.5 text-sm text-foreground";

export const LABEL_CLASS = "mb-1.5 block text-xs font-medium text-foreground";
