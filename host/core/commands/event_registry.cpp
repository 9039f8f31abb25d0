/*
 * Keeps the listeners of all web views in one vector, in order of registration, and finds them by
 * linear scan. Delivery first copies the matching listeners and then has the host run each
 * callback, so a change to the registry meanwhile cannot upset the loop. Ids come from one counter
 * shared by all web views.
 */
#include "core/commands/event_registry.hpp"

#include <algorithm>

#include "core/text.hpp"

namespace nakhlora::commands {

std::optional<std::uint64_t> EventRegistry::listen(std::string event, const CallerInfo& caller,
                                                   std::uint64_t callback) {
  const auto held = std::count_if(listeners_.begin(), listeners_.end(),
                                  [&](const Listener& l) { return l.webview == caller.webview_label; });
  // Counted before adding: with 999 held the 1000th is accepted, and the next is refused without
  // using up an id.
  if (static_cast<std::size_t>(held) >= max_listeners_per_webview) return std::nullopt;
  std::uint64_t id = next_id_++;
  listeners_.push_back({id, std::move(event), caller.window_label, caller.webview_label, callback});
  return id;
}

void EventRegistry::unlisten(std::string_view event, std::uint64_t id, std::string_view webview) {
  // An id paired with another event or web view removes nothing, silently.
  std::erase_if(listeners_, [&](const Listener& l) { return l.id == id && l.event == event && l.webview == webview; });
}

std::vector<Listener> EventRegistry::of(std::string_view event, const std::optional<std::string>& label) const {
  std::vector<Listener> found;
  for (const auto& l : listeners_) {
    if (l.event != event) continue;
    // A listener whose window and web view both carry the label is still found once.
    if (label && l.window != *label && l.webview != *label) continue;
    found.push_back(l);
  }
  return found;
}

void EventRegistry::forget(std::string_view webview) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.webview == webview; });
}

bool valid_event_name(std::string_view name) {
  // all_of is true for an empty range, hence the separate check.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return is_ascii_alnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
}

void deliver_event(const EventRegistry& events, HostServices& host, std::string_view event,
                   const std::optional<std::string>& label, const nlohmann::json& payload) {
  // Built once; the 0 is overwritten before each callback.
  nlohmann::json argument = {{"event", event}, {"id", 0}, {"payload", payload}};
  for (const auto& listener : events.of(event, label)) {
    argument["id"] = listener.id;
    host.run_callback(listener.webview, listener.callback, argument);
  }
}

}  // namespace nakhlora::commands
