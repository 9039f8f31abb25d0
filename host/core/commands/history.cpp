// history.*: the conversations of connected mode, kept in the host's own file for the next run.
// The page says what changed; every argument is checked here, before anything reaches the
// store's thread, and the store binds each value into a prepared query.
//
// Every answer but status's is {ok: true, ...} or {ok: false, error: {kind, message}}, the kind
// one of history_error_kind_name()'s, for the page to tell the user in their language.
#include <optional>

#include "core/commands/command.hpp"
#include "core/history_service.hpp"
#include "core/limits.hpp"
#include "core/text.hpp"

namespace nakhlora::commands {

// Named, so that its helpers stand apart from other families' in a combined unit.
namespace history_family {
namespace {

using nlohmann::json;

constexpr std::string_view history_default = "history:default";
constexpr std::size_t max_id = 64;
constexpr std::size_t max_title = limits::title_bytes;
constexpr std::size_t max_text = limits::message_bytes;  // a message's text, and its details apart
constexpr std::uint64_t max_index = 1'000'000;
constexpr std::uint64_t max_time = 1ull << 53;  // what a page's number holds exactly

HistoryService* service(Context& cx, Call& call) {
  if (cx.history == nullptr) call.reject("saved history is not available");
  return cx.history;
}

json error_json(const HistoryError& e) {
  return {{"ok", false}, {"error", {{"kind", history_error_kind_name(e.kind)}, {"message", e.message}}}};
}

std::optional<std::string> plain_id(Call& call, const json& in, std::string_view key, const std::string& shown) {
  const json* value = call.need(in, key, shown, ArgType::string);
  if (value == nullptr) return std::nullopt;
  const auto& text = value->get_ref<const std::string&>();
  if (!is_plain_id(text, max_id)) {
    call.reject_arg(shown, "an id is 1 to 64 letters, digits, `-` and `_`");
    return std::nullopt;
  }
  return text;
}

std::optional<std::string> conversation_id(Call& call) {
  return plain_id(call, call.args(), "conversationId", "conversationId");
}

std::optional<std::int64_t> bounded(Call& call, const json& in, std::string_view key, const std::string& shown,
                                    std::uint64_t max) {
  const json* value = call.need(in, key, shown, ArgType::id);
  if (value == nullptr) return std::nullopt;
  auto number = value->get<std::uint64_t>();
  if (number > max) {
    call.reject_arg(shown, "at most " + std::to_string(max));
    return std::nullopt;
  }
  return static_cast<std::int64_t>(number);
}

std::optional<std::int64_t> time_arg(Call& call, std::string_view key) {
  return bounded(call, call.args(), key, std::string(key), max_time);
}

std::optional<std::string> title(Call& call) {
  auto text = call.need_string("title");
  if (text && text->size() > max_title) {
    call.reject_arg("title", "a title is at most " + std::to_string(max_title) + " bytes long");
    return std::nullopt;
  }
  return text;
}

std::optional<StoredMessage> message(Call& call) {
  const json* item = call.need("message", ArgType::object);
  if (item == nullptr) return std::nullopt;
  if (!call.only_known(*item, "message.", {"id", "role", "content", "timestamp", "details"})) return std::nullopt;
  StoredMessage out;
  auto id = plain_id(call, *item, "id", "message.id");
  if (!id) return std::nullopt;
  out.id = std::move(*id);
  const json* role = call.need(*item, "role", "message.role", ArgType::string);
  if (role == nullptr) return std::nullopt;
  out.role = role->get<std::string>();
  if (out.role != "user" && out.role != "assistant") {
    call.reject_arg("message.role", "a role is `user` or `assistant`");
    return std::nullopt;
  }
  const json* content = call.need(*item, "content", "message.content", ArgType::string);
  if (content == nullptr) return std::nullopt;
  if (content->get_ref<const std::string&>().size() > max_text) {
    call.reject_arg("message.content", "a message holds at most " + std::to_string(max_text) + " bytes of text");
    return std::nullopt;
  }
  out.content = content->get<std::string>();
  auto timestamp = bounded(call, *item, "timestamp", "message.timestamp", max_time);
  if (!timestamp) return std::nullopt;
  out.timestamp = *timestamp;
  const json* details = nullptr;
  if (!call.lookup(*item, "details", "message.details", ArgType::object, details)) return std::nullopt;
  out.details = details ? details->dump() : "{}";
  if (out.details.size() > max_text) {
    call.reject_arg("message.details", "a message's details are at most " + std::to_string(max_text) + " bytes");
    return std::nullopt;
  }
  return out;
}

// Runs `work` on the store's thread and answers with what it gives.
void answer_later(HistoryService& history, Call& call, std::function<json(HistoryStore&)> work) {
  auto done = call.take();
  history.run(std::move(work), [done](json value) { done(Reply::resolved(std::move(value))); });
}

void status(Context& cx, Call& call) {
  if (!call.only_known({})) return;
  auto* history = service(cx, call);
  if (history == nullptr) return;
  answer_later(*history, call, [](HistoryStore& store) {
    auto error = store.open();
    json out = {{"available", !error}, {"folder", store.folder()}, {"file", store.path()},
                {"size", store.size_on_disk()}};
    if (error) out["error"] = error_json(*error)["error"];
    if (store.moved_aside()) out["movedAside"] = *store.moved_aside();
    return out;
  });
}

// A page of the list: `limit` conversations at most, after the conversation `after` names by
// its change time and id. Both may be left out.
bool list_page(Call& call, std::int64_t& limit, std::optional<ListCursor>& after) {
  if (call.has("limit")) {
    auto value = bounded(call, call.args(), "limit", "limit", max_index);
    if (!value) return false;
    limit = *value;
  }
  const json* cursor = nullptr;
  if (!call.lookup(call.args(), "after", "after", ArgType::object, cursor)) return false;
  if (cursor == nullptr) return true;
  if (!call.only_known(*cursor, "after.", {"updatedAt", "id"})) return false;
  auto updated_at = bounded(call, *cursor, "updatedAt", "after.updatedAt", max_time);
  if (!updated_at) return false;
  auto id = plain_id(call, *cursor, "id", "after.id");
  if (!id) return false;
  after = ListCursor{*updated_at, std::move(*id)};
  return true;
}

void list(Context& cx, Call& call) {
  if (!call.only_known({"limit", "after"})) return;
  std::int64_t limit = 0;
  std::optional<ListCursor> after;
  if (!list_page(call, limit, after)) return;
  auto* history = service(cx, call);
  if (history == nullptr) return;
  // The page asks for the list together with the connection, before it knows whether a model is
  // connected: without one the list is empty, and the file is neither read nor made.
  if (cx.model == nullptr || !cx.model->status().connected()) {
    call.resolve({{"ok", true}, {"conversations", json::array()}});
    return;
  }
  answer_later(*history, call, [limit, after](HistoryStore& store) {
    auto heads = store.list(limit, after);
    if (auto* error = std::get_if<HistoryError>(&heads)) return error_json(*error);
    json rows = json::array();
    for (const auto& h : std::get<std::vector<ConversationHead>>(heads)) {
      rows.push_back({{"id", h.id}, {"title", h.title}, {"createdAt", h.created_at}, {"updatedAt", h.updated_at},
                      {"messageCount", h.message_count}});
    }
    json out = {{"ok", true}, {"conversations", std::move(rows)}};
    // A damaged file was set aside and a new one started: the user is told where the old one is.
    if (store.moved_aside()) out["movedAside"] = *store.moved_aside();
    return out;
  });
}

void load(Context& cx, Call& call) {
  if (!call.only_known({"conversationId"})) return;
  auto* history = service(cx, call);
  if (history == nullptr) return;
  auto id = conversation_id(call);
  if (!id) return;
  answer_later(*history, call, [id = *id](HistoryStore& store) {
    auto messages = store.load(id);
    if (auto* error = std::get_if<HistoryError>(&messages)) return error_json(*error);
    json rows = json::array();
    for (auto& m : std::get<std::vector<StoredMessage>>(messages)) {
      // Details that do not read back cost that message its extras, never the conversation.
      json details = json::parse(m.details, nullptr, false);
      if (!details.is_object()) details = json::object();
      rows.push_back({{"id", std::move(m.id)}, {"role", std::move(m.role)}, {"content", std::move(m.content)},
                      {"timestamp", m.timestamp}, {"details", std::move(details)}});
    }
    return json{{"ok", true}, {"messages", std::move(rows)}};
  });
}

void save_message(Context& cx, Call& call) {
  if (!call.only_known({"conversationId", "title", "createdAt", "updatedAt", "index", "message", "truncate"})) return;
  auto* history = service(cx, call);
  if (history == nullptr) return;
  ConversationHead head;
  auto id = conversation_id(call);
  if (!id) return;
  head.id = std::move(*id);
  auto name = title(call);
  if (!name) return;
  head.title = std::move(*name);
  auto created = time_arg(call, "createdAt");
  if (!created) return;
  auto updated = time_arg(call, "updatedAt");
  if (!updated) return;
  head.created_at = *created;
  head.updated_at = *updated;
  auto index = bounded(call, call.args(), "index", "index", max_index);
  if (!index) return;
  const json* truncate = nullptr;
  if (!call.lookup(call.args(), "truncate", "truncate", ArgType::boolean, truncate)) return;
  auto saved = message(call);
  if (!saved) return;
  answer_later(*history, call,
               [head = std::move(head), index = *index, saved = std::move(*saved),
                truncate = truncate != nullptr && truncate->get<bool>()](HistoryStore& store) {
                 if (auto error = store.save_message(head, index, saved, truncate)) return error_json(*error);
                 return json{{"ok", true}};
               });
}

json found_json(const HistoryResult<bool>& result) {
  if (auto* error = std::get_if<HistoryError>(&result)) return error_json(*error);
  return {{"ok", true}, {"found", std::get<bool>(result)}};
}

void rename(Context& cx, Call& call) {
  if (!call.only_known({"conversationId", "title", "updatedAt"})) return;
  auto* history = service(cx, call);
  if (history == nullptr) return;
  auto id = conversation_id(call);
  if (!id) return;
  auto name = title(call);
  if (!name) return;
  auto updated = time_arg(call, "updatedAt");
  if (!updated) return;
  answer_later(*history, call, [id = *id, name = *name, updated = *updated](HistoryStore& store) {
    return found_json(store.rename(id, name, updated));
  });
}

void remove(Context& cx, Call& call) {
  if (!call.only_known({"conversationId"})) return;
  auto* history = service(cx, call);
  if (history == nullptr) return;
  auto id = conversation_id(call);
  if (!id) return;
  answer_later(*history, call, [id = *id](HistoryStore& store) { return found_json(store.remove(id)); });
}

void clear(Context& cx, Call& call) {
  if (!call.only_known({})) return;
  auto* history = service(cx, call);
  if (history == nullptr) return;
  answer_later(*history, call, [](HistoryStore& store) {
    if (auto error = store.clear()) return error_json(*error);
    return json{{"ok", true}, {"size", store.size_on_disk()}};
  });
}

}  // namespace
}  // namespace history_family

CommandGroup history_commands() {
  using namespace history_family;
  return {"history",
          {
              {"history.status", {history_default}, status},
              {"history.list", {history_default}, list},
              {"history.load", {history_default}, load},
              {"history.saveMessage", {history_default}, save_message},
              {"history.rename", {history_default}, rename},
              {"history.delete", {history_default}, remove},
              {"history.clear", {history_default}, clear},
          }};
}

}  // namespace nakhlora::commands
