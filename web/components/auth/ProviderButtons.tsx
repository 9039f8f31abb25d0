"use client";

import { motion } from "motion/react";
import { Spinner } from "@/components/ui/Spinner";
import { useTranslation } from "@/i18n";
import { cn } from "@/lib/utils";
import { AppleMark } from "./AppleMark";
import { GoogleMark } from "./GoogleMark";
import type { SsoProvider } from "./ssoIdentities";

interface ProviderButtonsProps {
  /** The sign-on in progress; both buttons wait while one runs. */
  active: SsoProvider | null;
  showApple: boolean;
  onSignOn: (provider: SsoProvider) => void;
}

const BUTTON =
  "flex w-full items-center justify-center gap-3 rounded-xl py-3 text-sm font-medium transition-colors duration-150 disabled:cursor-not-allowed";

export function ProviderButtons({ active, showApple, onSignOn }: ProviderButtonsProps) {
  const { t } = useTranslation();
  const busy = active !== null;
  const press = busy ? {} : { whileHover: { scale: 1.01 }, whileTap: { scale: 0.99 } };

  return (
    <div className="flex flex-col">
      <motion.button
        type="button"
        data-testid="auth-google"
        disabled={busy}
        onClick={() => onSignOn("google")}
        {...press}
        className={cn(
          BUTTON,
          "border border-border bg-surface-secondary text-foreground",
          !busy && "hover:border-muted-foreground hover:bg-surface-hover",
          active === "google" && "opacity-70",
        )}
      >
        {active === "google" ? (
          <Spinner />
        ) : (
          <>
            <GoogleMark />
            {t("continueWithGoogle")}
          </>
        )}
      </motion.button>
      {showApple && (
        // Grows in when the layout turns compact; leaves at once.
        <motion.div
          initial={{ height: 0, opacity: 0, overflow: "hidden" }}
          animate={{ height: "auto", opacity: 1, transitionEnd: { overflow: "visible" } }}
        >
          <div className="pt-2.5">
            <motion.button
              type="button"
              data-testid="auth-apple"
              disabled={busy}
              onClick={() => onSignOn("apple")}
              {...press}
              className={cn(
                BUTTON,
                "bg-foreground text-background",
                !busy && "hover:opacity-90",
                active === "apple" && "opacity-70",
              )}
            >
              {active === "apple" ? (
                <Spinner />
              ) : (
                <>
                  <AppleMark />
                  {t("continueWithApple")}
                </>
              )}
            </motion.button>
          </div>
        </motion.div>
      )}
    </div>
  );
}
