/*
 * Takes a page's message through the key check, parsing, the allow-list and the command lookup to
 * its handler; a step that fails answers at once and ends the call. Handlers work on one shared
 * context, whose event registry emit() delivers from and forget_listeners() clears.
 */
#include "core/bridge.hpp"

#include <variant>

#include "core/commands/command.hpp"
#include "core/commands/event_registry.hpp"
#include "core/envelope.hpp"

namespace nakhlora {

struct Bridge::State {
  BridgeKey key;
  Acl acl;
  commands::Context context;
};

Bridge::Bridge(BridgeKey key, Acl acl, const AppConfig& config, HostServices& host, ModelService* model,
               HistoryService* history) {
  state_ = std::unique_ptr<State>(new State{
      std::move(key), std::move(acl),
      commands::Context{host, std::string(config.product_name), std::string(config.version),
                        std::string(config.identifier), TextPattern::compile(std::string(config.link_open_pattern)),
                        {}, model, history}});
}

// Defined here because State is incomplete in the header, and unique_ptr needs the whole type to
// delete it.
Bridge::~Bridge() = default;

void Bridge::handle(std::string_view message, const CallerInfo& caller, Responder respond) {
  auto newline = message.find('\n');
  if (newline == std::string_view::npos || !state_->key.matches(message.substr(0, newline))) {
    respond(Reply::ignored());
    return;
  }
  auto parsed = parse_envelope(message.substr(newline + 1));
  if (auto* error = std::get_if<std::string>(&parsed)) {
    respond(Reply::rejected(std::move(*error)));
    return;
  }
  auto& envelope = std::get<Envelope>(parsed);
  // Refers into `parsed`, which must therefore stay alive until the handler returns.
  const std::string& command = envelope.command;

  switch (state_->acl.check(command, caller)) {
    case AclDecision::not_allowed: return respond(Reply::rejected(not_allowed_message(command)));
    case AclDecision::not_found: return respond(Reply::rejected(not_found_message(command)));
    case AclDecision::allowed: break;
  }
  const commands::Command* row = commands::find_command(command);
  // A command can pass the allow-list and still have no row or no handler; it is answered like an
  // unknown one.
  if (row == nullptr || !row->handler) return respond(Reply::rejected(not_found_message(command)));
  // Checked after the allow-list, so a caller that is not allowed gets that answer whatever its
  // arguments are.
  if (!envelope.args.is_object()) {
    return respond(Reply::rejected("invalid args for command `" + command + "`: expected an object"));
  }
  // `respond` is moved into the call, so nothing below may use it; the handler answers through
  // `call`.
  commands::Call call(command, envelope.args, caller, std::move(respond));
  row->handler(state_->context, call);
}

// A generated key is ASCII, so its bytes and UTF-16 units are equal in number: 64 digits and the
// newline make 65.
std::size_t Bridge::head_length() const { return state_->key.text().size() + 1; }

std::optional<Reply> Bridge::refusal_by_length(std::size_t utf16_units, std::string_view head) const {
  // The longest message handle() reads: the key, the newline and the largest body.
  if (utf16_units <= head_length() + max_body_bytes) return std::nullopt;
  // The size is compared first; head_length() is at least 1, so back() is never reached with an
  // empty head.
  const bool keyed = head.size() == head_length() && head.back() == '\n' &&
                     state_->key.matches(head.substr(0, head.size() - 1));
  return keyed ? Reply::rejected(too_large_message()) : Reply::ignored();
}

void Bridge::forget_listeners(std::string_view webview_label) {
  state_->context.events.forget(webview_label);
  // The model is optional, while the event registry is always there.
  if (state_->context.model != nullptr) state_->context.model->forget(std::string(webview_label));
}

void Bridge::emit(std::string_view event, const nlohmann::json& payload) {
  commands::deliver_event(state_->context.events, state_->context.host, event, std::nullopt, payload);
}

}  // namespace nakhlora
