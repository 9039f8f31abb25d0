/** The look of the tabs' action buttons: the shape, and the two weights the tabs use. */
export const ACTION_CLASS =
  "flex items-center gap-2 rounded-xl px-4 py-2 text-xs font-medium transition-colors disabled:cursor-not-allowed disabled:opacity-50";

export const PRIMARY_ACTION_CLASS = "bg-brand-secondary text-white hover:bg-brand-secondary/90 disabled:hover:bg-brand-secondary";

export const SECONDARY_ACTION_CLASS =
  "bg-brand-secondary/10 text-brand-secondary hover:bg-brand-secondary/20 disabled:hover:bg-brand-secondary/10";
