import { LoaderCircle } from "lucide-react";

/** The turning loader of waiting buttons: one turn per second. */
export function Spinner() {
  return <LoaderCircle size={18} className="animate-spin" data-testid="spinner" />;
}
