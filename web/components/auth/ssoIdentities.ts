export type SsoProvider = "google" | "apple";

/** Placeholder accounts that the simulated single sign-on signs in. */
export const SSO_IDENTITIES: Record<SsoProvider, { name: string; email: string }> = {
  google: { name: "Google User", email: "nakhlora.user@gmail.com" },
  apple: { name: "Apple User", email: "nakhlora.user@icloud.com" },
};

/**
 * What the simulated sign-on hands the store as a password. Not a secret: the store
 * only checks that a password has at least 6 characters, and nothing is verified.
 */
export const SSO_PASSWORD = "idp-login-pass";
