// The page's main-thread work per frame, noted in the page itself: the same measure for the
// program and for the reference page in MiniBrowser.
import type { Host } from "../../e2e/webdriver/harness";

/**
 * Starts noting the work per frame: a chain of message-port tasks notes each moment it ran; a gap
 * of more than a millisecond between two is time the thread spent on other work.
 */
export async function startFrameWork(host: Host): Promise<void> {
  await host.run(() => {
    const w = window as unknown as { benchBusy: number[]; benchStop: boolean };
    w.benchBusy = [];
    w.benchStop = false;
    const channel = new MessageChannel();
    let last = performance.now();
    let frameBusy = 0;
    channel.port1.onmessage = () => {
      const now = performance.now();
      if (now - last > 1) frameBusy += now - last;
      last = now;
      if (!w.benchStop) channel.port2.postMessage(0);
    };
    const onFrame = () => {
      w.benchBusy.push(frameBusy);
      frameBusy = 0;
      if (!w.benchStop) requestAnimationFrame(onFrame);
    };
    requestAnimationFrame(onFrame);
    channel.port2.postMessage(0);
  });
}

/** Stops noting; resolves with the work of each frame since the start, in ms. */
export async function stopFrameWork(host: Host): Promise<number[]> {
  return (await host.run(() => {
    const w = window as unknown as { benchBusy: number[]; benchStop: boolean };
    w.benchStop = true;
    return w.benchBusy;
  })) as number[];
}

export const percentile = (values: number[], share: number): number => [...values].sort((a, b) => a - b)[Math.floor(values.length * share)];
