import { Logo } from "@/components/host/Logo";

/** The assistant's round avatar beside its messages and the typing indicator. */
export function AssistantAvatar() {
  return (
    <div className="mt-1 size-8 shrink-0 overflow-hidden rounded-full ring-2 ring-brand-secondary/20">
      <Logo width={32} height={32} alt="AI" />
    </div>
  );
}
