import { useSyncExternalStore } from "react";
import { subscribeModelConnection } from "@/lib/connection";
import { keeping } from "@/lib/history";
import { useAppStore } from "@/store";

function subscribe(listener: () => void): () => void {
  const unsubscribeStore = useAppStore.subscribe(listener);
  const unsubscribeConnection = subscribeModelConnection(listener);
  return () => {
    unsubscribeStore();
    unsubscribeConnection();
  };
}

/** Whether what the user writes is kept now (a model connected, saving on, signed in). */
export function useKeptHistory(): boolean {
  return useSyncExternalStore(subscribe, keeping, () => false);
}
