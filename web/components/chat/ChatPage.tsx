"use client";

import { useRouter } from "next/navigation";
import { lazy, Suspense, useEffect } from "react";
import { useShortcuts } from "@/hooks/useShortcuts";
import { useAppStore } from "@/store";
import { loadWorkspace } from "./loadWorkspace";

const ChatWorkspace = lazy(loadWorkspace);

/** The page at `/`: the sign-in guard, the shortcuts, and the workspace once signed in. */
export function ChatPage() {
  const isAuthenticated = useAppStore((state) => state.isAuthenticated);
  const router = useRouter();
  useShortcuts();

  // Every fresh load starts signed out and so lands on /auth; so does a sign-out.
  useEffect(() => {
    if (!isAuthenticated) router.push("/auth");
  }, [isAuthenticated, router]);

  if (!isAuthenticated) return null;
  return (
    <Suspense fallback={null}>
      <ChatWorkspace />
    </Suspense>
  );
}
