"use client";

import { ArrowRight, Eye, EyeOff, Lock, Mail, User } from "lucide-react";
import { AnimatePresence, motion } from "motion/react";
import { useRouter } from "next/navigation";
import { useEffect, useState, type FormEvent } from "react";
import { warmWorkspace } from "@/components/chat/loadWorkspace";
import { Logo } from "@/components/host/Logo";
import { PageDecoration } from "@/components/site/PageDecoration";
import { Spinner } from "@/components/ui/Spinner";
import { useTranslation } from "@/i18n";
import { useAppStore } from "@/store";
import { AuthField } from "./AuthField";
import { ProviderButtons } from "./ProviderButtons";
import { SSO_IDENTITIES, SSO_PASSWORD, type SsoProvider } from "./ssoIdentities";
import { useCompactLayout } from "./useCompactLayout";

type Mode = "login" | "signup";

// Simulated round trips: nothing is sent anywhere.
const SUBMIT_WAIT_MS = 800;
const SSO_WAIT_MS = 1200;

// Shown in English in every language.
const NAME_REQUIRED = "Please enter your name";
const SSO_FAILED = "SSO authentication failed. Please try again.";
const RESET_SENT = "Password reset email sent! (Demo)";
const TERMS = "By continuing, you agree to our Terms of Service and Privacy Policy";

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

const LINK_BUTTON = "text-brand-secondary transition-colors duration-150 hover:text-brand-accent";

export function AuthPage() {
  const { t } = useTranslation();
  const router = useRouter();
  const isMobile = useCompactLayout();
  // The workspace comes next: fetch it while the form waits for input.
  useEffect(() => warmWorkspace(), []);

  const [mode, setMode] = useState<Mode>("login");
  const [nameInput, setNameInput] = useState("");
  const [emailInput, setEmailInput] = useState("");
  const [passwordInput, setPasswordInput] = useState("");
  const [showPassword, setShowPassword] = useState(false);
  const [error, setError] = useState("");
  const [isSubmitting, setIsSubmitting] = useState(false);
  const [ssoProvider, setSsoProvider] = useState<SsoProvider | null>(null);

  // Runs only once the browser's own checks (required, e-mail form, minimum
  // length) have passed: it is the form's submit event.
  const submit = async (event: FormEvent<HTMLFormElement>) => {
    event.preventDefault();
    setError("");
    setIsSubmitting(true);
    await wait(SUBMIT_WAIT_MS);

    const store = useAppStore.getState();
    let accepted: boolean;
    if (mode === "login") {
      accepted = store.login(emailInput, passwordInput);
      if (!accepted) setError(t("loginError"));
    } else {
      if (nameInput.trim() === "") {
        setError(NAME_REQUIRED);
        setIsSubmitting(false);
        return;
      }
      // The name is stored as typed.
      accepted = store.signup(nameInput, emailInput, passwordInput);
      if (!accepted) setError(t("signupError"));
    }
    setIsSubmitting(false);
    if (accepted) router.push("/");
  };

  const signOn = async (provider: SsoProvider) => {
    setSsoProvider(provider);
    setError("");
    await wait(SSO_WAIT_MS);

    const { name, email } = SSO_IDENTITIES[provider];
    if (useAppStore.getState().login(email, SSO_PASSWORD)) {
      // login names the user after the address; show the provider's name instead.
      useAppStore.getState().updateProfile({ name, email });
      router.push("/");
    } else if (useAppStore.getState().signup(name, email, SSO_PASSWORD)) {
      router.push("/");
    } else {
      setError(SSO_FAILED);
    }
    setSsoProvider(null);
  };

  const switchMode = () => {
    setMode((current) => (current === "login" ? "signup" : "login"));
    setError("");
  };

  const forgotPassword = () => {
    setError("");
    window.alert(RESET_SENT);
  };

  const login = mode === "login";
  const EyeIcon = showPassword ? EyeOff : Eye;

  return (
    <main
      data-testid="auth-page"
      className="relative flex min-h-full items-center justify-center bg-background p-4"
    >
      <PageDecoration from="quarter" />
      <motion.div
        initial={{ opacity: 0, y: 20 }}
        animate={{ opacity: 1, y: 0 }}
        transition={{ duration: 0.5, ease: "easeOut" }}
        className="relative z-10 w-full max-w-md"
      >
        <div className="overflow-hidden rounded-[1.25rem] border border-border bg-surface shadow-soft">
          <div className="px-8 pt-8 pb-6 text-center">
            <motion.div
              initial={{ scale: 0.8 }}
              animate={{ scale: 1 }}
              transition={{ delay: 0.2, type: "spring", stiffness: 100, damping: 10, mass: 1 }}
              className="mx-auto mb-4 w-fit"
            >
              <Logo width={80} height={80} className="drop-shadow-lg" />
            </motion.div>
            <h1 data-testid="auth-title" className="text-gradient mb-1 text-2xl font-bold">
              {t(login ? "loginTitle" : "signupTitle")}
            </h1>
            <p data-testid="auth-subtitle" className="text-sm text-muted-foreground">
              {t(login ? "loginSubtitle" : "signupSubtitle")}
            </p>
          </div>

          <form data-testid="auth-form" onSubmit={submit} className="px-8 pb-8">
            <AnimatePresence mode="wait" initial={false}>
              {!login && (
                <motion.div
                  key="name"
                  initial={{ height: 0, opacity: 0, overflow: "hidden" }}
                  animate={{ height: "auto", opacity: 1, transitionEnd: { overflow: "visible" } }}
                  exit={{ height: 0, opacity: 0, overflow: "hidden" }}
                  transition={{ duration: 0.2, ease: "easeOut" }}
                >
                  {/* The row's gap grows and shrinks with it. */}
                  <div className="pb-4">
                    <AuthField
                      id="auth-name"
                      data-testid="auth-name"
                      label={t("fullName")}
                      icon={User}
                      type="text"
                      autoComplete="name"
                      placeholder={t("namePlaceholder")}
                      value={nameInput}
                      onChange={(e) => setNameInput(e.target.value)}
                    />
                  </div>
                </motion.div>
              )}
            </AnimatePresence>

            <div className="flex flex-col gap-4">
              <AuthField
                id="auth-email"
                data-testid="auth-email"
                label={t("email")}
                icon={Mail}
                type="email"
                required
                autoComplete="email"
                placeholder={t("emailPlaceholder")}
                value={emailInput}
                onChange={(e) => setEmailInput(e.target.value)}
              />

              <div>
                <AuthField
                  id="auth-password"
                  data-testid="auth-password"
                  label={t("password")}
                  icon={Lock}
                  type={showPassword ? "text" : "password"}
                  required
                  minLength={6}
                  autoComplete={login ? "current-password" : "new-password"}
                  placeholder={t("passwordPlaceholder")}
                  value={passwordInput}
                  onChange={(e) => setPasswordInput(e.target.value)}
                  trailing={
                    <button
                      type="button"
                      data-testid="auth-password-toggle"
                      title={t("showPassword")}
                      aria-pressed={showPassword}
                      onClick={() => setShowPassword((shown) => !shown)}
                      className="absolute top-1/2 right-3.5 -translate-y-1/2 text-muted-foreground transition-colors duration-150 hover:text-foreground"
                    >
                      <EyeIcon size={16} aria-hidden />
                    </button>
                  }
                />
                {login && (
                  <div className="mt-1 flex justify-end">
                    <button
                      type="button"
                      data-testid="auth-forgot"
                      onClick={forgotPassword}
                      className={`text-[11px] ${LINK_BUTTON}`}
                    >
                      {t("forgotPassword")}
                    </button>
                  </div>
                )}
              </div>

              <AnimatePresence>
                {error && (
                  <motion.div
                    key="error"
                    role="alert"
                    data-testid="auth-error"
                    initial={{ opacity: 0, y: -5 }}
                    animate={{ opacity: 1, y: 0 }}
                    exit={{ opacity: 0 }}
                    className="rounded-lg bg-[#ef4444]/10 px-3 py-2 text-xs text-[#ef4444]"
                  >
                    {/* Some errors are English in both languages: isolated, their
                        punctuation stays in place in a right-to-left page. */}
                    <bdi>{error}</bdi>
                  </motion.div>
                )}
              </AnimatePresence>

              <motion.button
                type="submit"
                data-testid="auth-submit"
                disabled={isSubmitting}
                {...(isSubmitting ? {} : { whileHover: { scale: 1.01 }, whileTap: { scale: 0.99 } })}
                className="flex w-full items-center justify-center gap-2 rounded-xl bg-gradient-brand py-3 text-sm font-medium text-white transition-shadow hover:shadow-glow disabled:cursor-not-allowed disabled:opacity-70"
              >
                {isSubmitting ? (
                  <Spinner />
                ) : (
                  <>
                    {t(login ? "login" : "signup")}
                    <ArrowRight size={16} />
                  </>
                )}
              </motion.button>

              <div className="relative flex items-center justify-center">
                <div className="absolute inset-x-0 top-1/2 h-px bg-border" />
                <span className="relative bg-surface px-3 text-xs text-muted-foreground">
                  {t("orContinueWith")}
                </span>
              </div>

              <ProviderButtons active={ssoProvider} showApple={isMobile} onSignOn={signOn} />

              <p data-testid="auth-mode-line" className="pt-2 text-center text-sm text-muted-foreground">
                {t(login ? "noAccount" : "haveAccount")}{" "}
                <button
                  type="button"
                  data-testid="auth-mode-switch"
                  onClick={switchMode}
                  className={`font-medium ${LINK_BUTTON}`}
                >
                  {t(login ? "signup" : "login")}
                </button>
              </p>
            </div>
          </form>
        </div>

        <p data-testid="auth-terms" className="mt-4 text-center text-[11px] text-muted-foreground">
          {TERMS}
        </p>
      </motion.div>
    </main>
  );
}
