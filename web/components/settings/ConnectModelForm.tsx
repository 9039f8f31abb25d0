"use client";

import { Loader2, PlugZap, Wifi, X } from "lucide-react";
import { useId, useRef, useState, type FormEvent, type ReactNode } from "react";
import { useTranslation } from "@/i18n";
import { connectAndRemember } from "@/lib/connection";
import { sendsKeyInTheClear } from "@/lib/keyTransport";
import { cancelRequest, listModels } from "@/lib/modelBridge";
import { describeModelError, describeRefusal, type ModelErrorText } from "@/lib/modelErrorText";
import { cn } from "@/lib/utils";
import { FIELD_CLASS, LABEL_CLASS } from "./fieldStyle";
import { ACTION_CLASS, PRIMARY_ACTION_CLASS, SECONDARY_ACTION_CLASS } from "./actionStyle";
import { ModelErrorNote } from "./ModelErrorNote";
import { ModelPicker } from "./ModelPicker";

const INPUT_CLASS = cn(FIELD_CLASS, "focus:ring-2 focus:ring-brand-secondary/30 focus:outline-none disabled:opacity-60");
const EXAMPLE_ADDRESS = "http://127.0.0.1:11434/v1";

type Busy = "test" | "connect" | null;

// A fresh name for each request, so that "Cancel" ends this one and an overtaken answer is dropped.
let requests = 0;
const requestId = () => `settings-${Date.now().toString(36)}-${++requests}`;

function Field({ id, label, note, children }: { id: string; label: string; note?: ReactNode; children: ReactNode }) {
  return (
    <div className="min-w-0">
      <label htmlFor={id} className={LABEL_CLASS}>
        {label}
      </label>
      {children}
      {note}
    </div>
  );
}

/**
 * The address, the optional key and the model of a server to connect, with "Test connection"
 * (which lists the server's models) and "Connect". The key is never React state: it stays in its
 * field until it is sent with a connect, and the field is emptied right then.
 */
export function ConnectModelForm() {
  const { t } = useTranslation();
  const ids = { address: useId(), key: useId(), keyNote: useId(), model: useId() };
  const keyField = useRef<HTMLInputElement>(null);
  const [baseUrl, setBaseUrl] = useState("");
  const [model, setModel] = useState("");
  const [models, setModels] = useState<string[] | null>(null);
  const [busy, setBusy] = useState<Busy>(null);
  const [error, setError] = useState<ModelErrorText | null>(null);
  const waiting = useRef<string | null>(null);
  // The action whose key would go unencrypted, warned about once: pressed again, it goes.
  const [warned, setWarned] = useState<Exclude<Busy, null> | null>(null);

  const chosenModel = model.trim();
  const canTest = busy === null && baseUrl.trim() !== "";
  const canConnect = canTest && chosenModel !== "";

  const run = async (kind: Exclude<Busy, null>, request: (id: string) => Promise<ModelErrorText | null>) => {
    const id = requestId();
    waiting.current = id;
    setBusy(kind);
    setError(null);
    let result: ModelErrorText | null;
    try {
      result = await request(id);
    } catch (reason) {
      result = describeRefusal(reason);
    }
    // Cancelled meanwhile: the card has moved on already.
    if (waiting.current !== id) return;
    waiting.current = null;
    setError(result);
    setBusy(null);
  };

  const onCancel = () => {
    const id = waiting.current;
    if (id === null) return;
    waiting.current = null;
    void cancelRequest(id).catch(() => false);
    setBusy(null);
  };

  // Whether the key may go now: a key for plain http to another machine waits for a second press.
  const keyMayGo = (kind: Exclude<Busy, null>) => {
    const key = keyField.current?.value ?? "";
    if (key === "" || !sendsKeyInTheClear(baseUrl) || warned === kind) return true;
    setWarned(kind);
    return false;
  };

  const onTest = () => {
    if (!keyMayGo("test")) return;
    return run("test", async (id) => {
      const answer = await listModels(baseUrl, keyField.current?.value || undefined, id);
      // Cancelled meanwhile: what it lists is no longer asked for.
      if (waiting.current !== id) return null;
      if (!answer.ok) {
        setModels(null);
        return describeModelError(answer.error);
      }
      // The address as the host will use it: "/v1" added, a trailing slash dropped.
      setBaseUrl(answer.baseUrl);
      setModels(answer.models);
      if (answer.models.length > 0) setModel((current) => (current.trim() === "" ? answer.models[0] : current));
      return null;
    });
  };

  const onConnect = () => {
    if (!keyMayGo("connect")) return;
    // Read and emptied in one step: the page keeps no copy of a key it has handed over.
    const field = keyField.current;
    const key = field?.value ?? "";
    if (field) field.value = "";
    return run("connect", async (id) => {
      const answer = await connectAndRemember(baseUrl, chosenModel, key === "" ? undefined : key, id);
      return answer.ok ? null : describeModelError(answer.error);
    });
  };

  // The user confirmed the address a redirect named: it is only filled in, never asked yet.
  const onUseAddress = (address: string) => {
    setBaseUrl(address);
    setModels(null);
    setError(null);
    setWarned(null);
  };

  const onSubmit = (event: FormEvent) => {
    event.preventDefault();
    if (canConnect) void onConnect();
  };

  return (
    <form noValidate onSubmit={onSubmit} aria-busy={busy !== null} className="flex flex-col gap-4">
      <Field id={ids.address} label={t("serverAddress")}>
        <input
          id={ids.address}
          type="text"
          inputMode="url"
          dir="ltr"
          autoComplete="off"
          spellCheck={false}
          autoCapitalize="off"
          placeholder={EXAMPLE_ADDRESS}
          value={baseUrl}
          disabled={busy !== null}
          onChange={(event) => {
            setBaseUrl(event.target.value);
            setModels(null);
            setWarned(null);
          }}
          className={INPUT_CLASS}
        />
      </Field>
      <Field
        id={ids.key}
        label={t("apiKeyOptional")}
        note={
          <p id={ids.keyNote} className="mt-1 text-[11px] text-muted-foreground">
            {t("apiKeyNote")}
          </p>
        }
      >
        <input
          ref={keyField}
          id={ids.key}
          type="password"
          dir="ltr"
          autoComplete="new-password"
          spellCheck={false}
          disabled={busy !== null}
          aria-describedby={ids.keyNote}
          onChange={() => setWarned(null)}
          className={INPUT_CLASS}
        />
      </Field>
      <Field id={ids.model} label={t("modelName")}>
        <input
          id={ids.model}
          type="text"
          dir="ltr"
          autoComplete="off"
          spellCheck={false}
          placeholder={t("modelNamePlaceholder")}
          value={model}
          disabled={busy !== null}
          onChange={(event) => setModel(event.target.value)}
          className={INPUT_CLASS}
        />
      </Field>
      {models !== null && <ModelPicker models={models} chosen={chosenModel} disabled={busy !== null} onChoose={setModel} />}
      {error !== null && <ModelErrorNote error={error} onUseAddress={onUseAddress} />}
      {warned !== null && (
        <div role="alert" data-testid="key-unencrypted" className="rounded-xl border border-[#f59e0b]/40 bg-[#f59e0b]/5 p-3 text-xs">
          <p className="font-medium text-[#b45309]">{t("keyUnencrypted")}</p>
          <p className="mt-1 text-muted-foreground">{t("keyUnencryptedDetail")}</p>
        </div>
      )}
      <div className="flex flex-wrap gap-2">
        <button type="button" onClick={onTest} disabled={!canTest} className={cn(ACTION_CLASS, SECONDARY_ACTION_CLASS)}>
          {busy === "test" ? <Loader2 size={14} className="animate-spin" aria-hidden /> : <Wifi size={14} aria-hidden />}
          {t("testConnection")}
        </button>
        <button type="submit" disabled={!canConnect} className={cn(ACTION_CLASS, PRIMARY_ACTION_CLASS)}>
          {busy === "connect" ? <Loader2 size={14} className="animate-spin" aria-hidden /> : <PlugZap size={14} aria-hidden />}
          {t("connectModel")}
        </button>
        {busy !== null && (
          <button type="button" onClick={onCancel} className={cn(ACTION_CLASS, SECONDARY_ACTION_CLASS)}>
            <X size={14} aria-hidden />
            {t("cancel")}
          </button>
        )}
      </div>
    </form>
  );
}
