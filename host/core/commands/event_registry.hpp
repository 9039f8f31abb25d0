// The pages' event listeners: each belongs to the web view whose page registered it and names a
// callback that lives in that page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/acl.hpp"
#include "core/host_services.hpp"

namespace nakhlora::commands {

struct Listener {
  std::uint64_t id;
  std::string event;
  std::string window;
  std::string webview;
  std::uint64_t callback;
};

// Each listener costs the host memory and every emit a loop over all of them, so a page that
// registers them without end (a leak in a render loop, or on purpose) would slow and finally
// exhaust the host. The pages hold a few dozen; this leaves them room many times over.
inline constexpr std::size_t max_listeners_per_webview = 1000;

class EventRegistry {
 public:
  // The new listener's id; nothing when the caller's web view already holds
  // max_listeners_per_webview of them.
  std::optional<std::uint64_t> listen(std::string event, const CallerInfo& caller, std::uint64_t callback);
  // A page removes only its own listeners.
  void unlisten(std::string_view event, std::uint64_t id, std::string_view webview);
  // Listeners of `event`, all of them or those whose window or web view carries `label`.
  std::vector<Listener> of(std::string_view event, const std::optional<std::string>& label) const;
  // The web view started a new document: its callbacks are gone.
  void forget(std::string_view webview);

 private:
  std::uint64_t next_id_ = 1;
  std::vector<Listener> listeners_;
};

// Runs the callback of each listener of `event` (all of them, or those whose window or web view
// carries `label`) with {event, id, payload}, `id` being the listener's.
void deliver_event(const EventRegistry& events, HostServices& host, std::string_view event,
                   const std::optional<std::string>& label, const nlohmann::json& payload);

// Letters, digits, `-`, `/`, `:` and `_`, at least one.
bool valid_event_name(std::string_view name);

}  // namespace nakhlora::commands
