// event.*: the pages' publish and subscribe events. A listener names a callback in its page;
// emitting runs the callbacks of every matching listener with {event, id, payload}.
#include "core/commands/command.hpp"

namespace nakhlora::commands {

namespace {

using nlohmann::json;

constexpr std::string_view event_default = "event:default";

// The `event` argument, a valid event name; nothing when the call was rejected.
std::optional<std::string> event_name(Call& call) {
  auto event = call.need_string("event");
  if (event && !valid_event_name(*event)) {
    call.reject_arg("event", "an event name is made of letters, digits, `-`, `/`, `:` and `_`");
    return std::nullopt;
  }
  return event;
}

void listen(Context& cx, Call& call) {
  auto event = event_name(call);
  if (!event) return;
  auto handler = call.need_id("handler");
  if (!handler) return;
  auto id = cx.events.listen(std::move(*event), call.caller(), *handler);
  if (!id) {
    return call.reject("a web view may hold at most " + std::to_string(max_listeners_per_webview) +
                       " event listeners: remove some with `event.unlisten` first");
  }
  call.resolve(*id);
}

void unlisten(Context& cx, Call& call) {
  auto event = call.need_string("event");
  if (!event) return;
  auto id = call.need_id("eventId");
  if (!id) return;
  cx.events.unlisten(*event, *id, call.caller().webview_label);
  call.resolve();
}

void deliver(Context& cx, Call& call, const std::optional<std::string>& target) {
  auto event = event_name(call);
  if (!event) return;
  auto payload = call.args().find("payload");
  deliver_event(cx.events, cx.host, *event, target, payload == call.args().end() ? json(nullptr) : *payload);
  call.resolve();
}

void emit(Context& cx, Call& call) { deliver(cx, call, std::nullopt); }

// `target` is a label, or an object with a `label`; an object without one means everyone.
void emit_to(Context& cx, Call& call) {
  auto target = call.args().find("target");
  if (target == call.args().end() || target->is_null()) {
    return call.reject_arg("target", "missing required argument");
  }
  if (target->is_string()) return deliver(cx, call, target->get<std::string>());
  if (!target->is_object()) return call.reject_arg("target", "expected a label or an object");
  const json* label = nullptr;
  if (!call.lookup(*target, "label", "target.label", ArgType::string, label)) return;
  deliver(cx, call, label ? std::optional(label->get<std::string>()) : std::nullopt);
}

}  // namespace

CommandGroup event_commands() {
  return {"event",
          {
              {"event.listen", {event_default}, listen},
              {"event.unlisten", {event_default}, unlisten},
              {"event.emit", {event_default}, emit},
              {"event.emitTo", {event_default}, emit_to},
          }};
}

}  // namespace nakhlora::commands
