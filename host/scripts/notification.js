// The page's Notification, shown through the host as a desktop notification.
//
// Like the Windows host, the facility does not ask the host at load: `permission` reads
// "denied" until the page calls requestPermission, which stores the host's answer ("prompt" and
// "prompt-with-rationale" read as "default"). The page cannot set `permission` itself.
(function installNotifications() {
  "use strict";
  const bridge = window.__HOST_BRIDGE__;
  let permission = "denied";

  class Notification extends EventTarget {
    #title;
    #options;

    constructor(title, options = {}) {
      super();
      this.#title = `${title}`;
      this.#options = Object.freeze(Object.assign({}, options, { title: this.#title }));
      bridge.call("notification.notify", { options: this.#options }).catch(() => {});
    }

    get title() {
      return this.#title;
    }

    get body() {
      return this.#options.body ?? "";
    }

    // A shown desktop notification stays until the user dismisses it.
    close() {}

    static get permission() {
      return permission;
    }

    static async requestPermission(callback) {
      const answer = await bridge.call("notification.requestPermission");
      permission = answer === "prompt" || answer === "prompt-with-rationale" ? "default" : answer;
      if (typeof callback === "function") callback(permission);
      return answer;
    }
  }

  Object.defineProperty(window, "Notification", {
    value: Notification,
    writable: true,
    configurable: true,
    enumerable: false,
  });
})();
