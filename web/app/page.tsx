"use client";

import { useRouter } from "next/navigation";
import { useEffect } from "react";
import { SignedInPlaceholder } from "@/components/site/SignedInPlaceholder";
import { useAppStore } from "@/store";

export default function ChatPage() {
  const isAuthenticated = useAppStore((state) => state.isAuthenticated);
  const router = useRouter();

  // Sign-in guard: every fresh load starts signed out and so lands on /auth.
  useEffect(() => {
    if (!isAuthenticated) router.push("/auth");
  }, [isAuthenticated, router]);

  if (!isAuthenticated) return null;
  return <SignedInPlaceholder />;
}
