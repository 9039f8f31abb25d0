// The page's Notification in the real host, against a notification server on the program's
// private session bus, and without one.
import { test, expect } from "./fixtures";

const permissionAfterLoad = () => Notification.permission;

test.describe("with a notification server on the session bus", () => {
  test.use({ hostOptions: { notificationServer: true } });

  test("notifications reach the server under the application's identity", async ({ host }) => {
    expect(await host.run(() => new Notification("Export ready", { body: "12 conversations" }).title)).toBe("Export ready");
    expect(await host.call("notification.notify", { options: { title: "From the bridge" } })).toEqual({ ok: null });
    await host.waitFor(async () => (await host.notifications()).length === 2, { message: "two notifications" });
    const identity = { app_name: "Nakhlora AI", app_icon: "com.nakhlora.ai", timeout: -1, hints: { "desktop-entry": "com.nakhlora.ai" } };
    expect(await host.notifications()).toEqual([
      { ...identity, summary: "Export ready", body: "12 conversations" },
      { ...identity, summary: "From the bridge", body: "" },
    ]);
  });

  test('permission reads "denied" after load, cannot be set by the page, and follows the host\'s answer', async ({ host }) => {
    expect(await host.run(permissionAfterLoad)).toBe("denied");
    expect(
      await host.run(() => {
        "use strict";
        try {
          (Notification as unknown as { permission: string }).permission = "granted";
        } catch {
          // read-only
        }
        return Notification.permission;
      }),
    ).toBe("denied");
    expect(await host.call("notification.isPermissionGranted")).toEqual({ ok: true });
    expect(await host.run(() => Notification.requestPermission())).toBe("granted");
    expect(await host.run(permissionAfterLoad)).toBe("granted");
    // A new document starts over.
    await host.navigate("/pricing");
    expect(await host.run(permissionAfterLoad)).toBe("denied");
  });
});

test("without a notification server, permission is denied and a notification is refused", async ({ host }) => {
  expect(await host.run(() => Notification.requestPermission())).toBe("denied");
  expect(await host.run(permissionAfterLoad)).toBe("denied");
  expect(await host.call("notification.isPermissionGranted")).toEqual({ ok: false });
  const answer = await host.call("notification.notify", { options: { title: "Nobody listens" } });
  expect(answer).toEqual({ error: expect.stringContaining("org.freedesktop.Notifications") });
});

type Bridge = { call(command: string, args?: unknown): Promise<unknown> };

// In the page: a notification is sent and, while it waits for the bus, the window and the
// permission are asked about. Answers in the order they came.
const notifyThenAskTheWindow = async () => {
  const bridge = (window as unknown as { __HOST_BRIDGE__: Bridge }).__HOST_BRIDGE__;
  const order: string[] = [];
  const notified = bridge.call("notification.notify", { options: { title: "Stuck" } }).then(
    () => order.push("notification shown"),
    () => order.push("notification refused"),
  );
  order.push(`maximized: ${await bridge.call("window.isMaximized", { label: "main" })}`);
  order.push(`permission granted: ${await bridge.call("notification.isPermissionGranted")}`);
  await notified;
  return order;
};

test.describe("with a notification server on a bus that stops answering", () => {
  test.use({ hostOptions: { notificationServer: true } });

  test("the window keeps answering and the permission comes from what the host already knows", async ({ host }) => {
    expect(await host.call("notification.isPermissionGranted")).toEqual({ ok: true });
    host.pauseBus(true);
    try {
      expect(await host.run(notifyThenAskTheWindow)).toEqual(["maximized: false", "permission granted: true", "notification refused"]);
    } finally {
      host.pauseBus(false);
    }
    expect(await host.call("notification.notify", { options: { title: "Later" } })).toEqual({ ok: null });
  });
});
