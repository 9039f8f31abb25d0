// What the settings page says about a failed request to the model server: a sentence in the
// user's language for the kind of failure, the HTTP status when there was one, and the server's
// own words as they came (the host has already masked the key in them).
import type { TranslationKey } from "@/i18n";
import type { ModelError } from "./modelBridge";

export interface ModelErrorText {
  /** The sentence in the user's language. */
  summary: TranslationKey;
  /** The HTTP status, when the server answered with one. */
  status: number | null;
  /** The server's (or the host's) own message, shown as it is; null when there is nothing to add. */
  detail: string | null;
}

const BY_KIND: Record<Exclude<ModelError["kind"], "invalid_address">, TranslationKey> = {
  connection: "modelErrorConnection",
  unauthorized: "modelErrorUnauthorized",
  not_found: "modelErrorNotFound",
  rate_limited: "modelErrorRateLimited",
  server: "modelErrorServer",
  http: "modelErrorHttp",
  stream_error: "modelErrorStream",
  timeout: "modelErrorTimeout",
  invalid_input: "modelErrorInvalidInput",
};

// The host names what is wrong with an address it refuses by a code.
const BY_ADDRESS_CODE: Readonly<Record<string, TranslationKey>> = {
  empty: "addressEmpty",
  no_scheme: "addressNoScheme",
  bad_scheme: "addressBadScheme",
  has_userinfo: "addressHasUserinfo",
};

export function describeModelError(error: ModelError): ModelErrorText {
  if (error.kind === "invalid_address") {
    const summary = Object.hasOwn(BY_ADDRESS_CODE, error.message) ? BY_ADDRESS_CODE[error.message] : "addressInvalid";
    return { summary, status: null, detail: null };
  }
  const status = typeof error.status === "number" && error.status > 0 ? error.status : null;
  const detail = typeof error.message === "string" && error.message.trim() !== "" ? error.message : null;
  return { summary: BY_KIND[error.kind] ?? "modelErrorHttp", status, detail };
}

/** A command the host refused outside the model protocol (an argument it will not take). */
export function describeRefusal(reason: unknown): ModelErrorText {
  const message = reason instanceof Error ? reason.message : String(reason);
  return { summary: "modelErrorRefused", status: null, detail: message.trim() === "" ? null : message };
}
