// What the settings page says about a failed request to the model server: a sentence in the
// user's language for the kind of failure, the HTTP status when there was one, and the server's
// own words as they came (the host has already masked the key in them).
import type { TranslationKey } from "@/i18n";
import type { CertificateProblem, ModelError } from "./modelBridge";

export interface ModelErrorText {
  /** The sentence in the user's language. */
  summary: TranslationKey;
  /** The HTTP status, when the server answered with one. */
  status: number | null;
  /** The server's (or the host's) own message, shown as it is; null when there is nothing to add. */
  detail: string | null;
  /** How long the server asked to be left alone, in seconds, when it said. */
  waitSeconds?: number;
  /** Where a redirect pointed, as a server address the user may choose to use instead. */
  newAddress?: string;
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
  redirect: "modelErrorRedirect",
  certificate: "modelErrorCertificate",
  cancelled: "modelErrorCancelled",
};

// A refused certificate is named, never offered to be ignored.
const BY_CERTIFICATE: Record<CertificateProblem, TranslationKey> = {
  "unknown-ca": "certificateUnknownCa",
  "bad-identity": "certificateBadIdentity",
  expired: "certificateExpired",
  "not-activated": "certificateNotActivated",
  revoked: "certificateRevoked",
  insecure: "certificateInsecure",
  unreadable: "modelErrorCertificate",
};

/** The server address a redirect's target stands for: its models path, query and fragment dropped. */
export function addressOf(location: string): string | undefined {
  try {
    const url = new URL(location);
    if (url.protocol !== "http:" && url.protocol !== "https:") return undefined;
    url.search = "";
    url.hash = "";
    return url.toString().replace(/\/models\/?$/, "").replace(/\/chat\/completions\/?$/, "").replace(/\/$/, "");
  } catch {
    return undefined;
  }
}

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
  if (error.kind === "redirect") {
    // The detail names the status and the new address already.
    const newAddress = error.location ? addressOf(error.location) : undefined;
    return { summary: "modelErrorRedirect", status: null, detail, ...(newAddress ? { newAddress } : {}) };
  }
  if (error.kind === "certificate") {
    return { summary: BY_CERTIFICATE[error.certificate ?? "unreadable"] ?? "modelErrorCertificate", status: null, detail };
  }
  const text: ModelErrorText = { summary: BY_KIND[error.kind] ?? "modelErrorHttp", status, detail };
  if (error.kind === "timeout" && error.timeout === "overall") text.summary = "replyFailedTimeoutOverall";
  if (error.kind === "rate_limited" && typeof error.retryAfter === "number") text.waitSeconds = error.retryAfter;
  return text;
}

/** A command the host refused outside the model protocol (an argument it will not take). */
export function describeRefusal(reason: unknown): ModelErrorText {
  const message = reason instanceof Error ? reason.message : String(reason);
  return { summary: "modelErrorRefused", status: null, detail: message.trim() === "" ? null : message };
}
