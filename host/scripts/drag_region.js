// Moves and maximises the frameless window from page elements marked `data-drag-region`.
// A left-button press on an element that itself carries the attribute (any value but "false")
// starts a system move; the second press of a double press maximises or restores instead. Such
// presses get no default action (no text cursor, no selection) and reach no other press
// listener of the document.
(function installDragRegion() {
  "use strict";
  const bridge = window.__HOST_BRIDGE__;

  document.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return;
    const target = event.target;
    if (target === null || typeof target.getAttribute !== "function") return;
    const region = target.getAttribute("data-drag-region");
    if (region === null || region === "false") return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const command = event.detail === 1 ? "window.startDragging" : "window.internalToggleMaximize";
    bridge.call(command, { label: bridge.windowLabel }).catch(() => {});
  });
})();
