// history.*: the conversations of connected mode, kept in the host's own file for the next run.
// The page says what the user did, one operation at a time; every argument is checked
// (history_args.cpp) before anything reaches the store's thread, and the store binds each value
// into a prepared query.
//
// Every answer but status's is {ok: true, ...} or {ok: false, error: {kind, message}}, the kind
// one of history_error_kind_name()'s, for the page's outbox to retry, hold or tell the user in
// their language. A bad argument, or a text the store finds too long, rejects the call: that is
// the page's mistake, and sending it again would not mend it.
#include <optional>

#include "core/commands/command.hpp"
#include "core/commands/history_args.hpp"
#include "core/history_export.hpp"
#include "core/history_service.hpp"

namespace nakhlora::commands {

// Named, so that its helpers stand apart from other families' in a combined unit.
namespace history_family {
namespace {

using nlohmann::json;
using namespace history_args;

constexpr std::string_view history_default = "history:default";
// Marks an answer the store's thread turns into a rejection of the call.
constexpr const char* rejected_key = "rejected";

// A program without history rejects the call outright, not with {ok: false}. The handler must
// return on null, as the call is already answered.
HistoryService* service(Context& cx, Call& call) {
  if (cx.history == nullptr) call.reject("saved history is not available");
  return cx.history;
}

// What an operation on one conversation, and maybe one of its messages, names: checked, with
// the service that carries it out.
struct Target {
  HistoryService* history;
  std::string conversation;
  std::string message;  // empty when the operation names none
};

std::optional<Target> target(Context& cx, Call& call, bool with_message) {
  auto* history = service(cx, call);
  if (history == nullptr) return std::nullopt;
  auto id = conversation_id(call);
  if (!id) return std::nullopt;
  Target out{history, std::move(*id), {}};
  if (with_message) {
    auto message = message_id(call);
    if (!message) return std::nullopt;
    out.message = std::move(*message);
  }
  return out;
}

json error_json(const HistoryError& e) {
  if (e.kind == HistoryError::Kind::too_long) return {{rejected_key, e.message}};
  json error = {{"kind", history_error_kind_name(e.kind)}, {"message", e.message}};
  if (e.kind == HistoryError::Kind::mismatch) error["length"] = e.length;
  return {{"ok", false}, {"error", std::move(error)}};
}

json outcome_json(const HistoryOutcome& outcome) { return outcome ? error_json(*outcome) : json{{"ok", true}}; }

// Shared by rename() and remove(). A false from the store is no error: the page gets {ok: true,
// found: false} and must look at `found` as well.
json found_json(const HistoryResult<bool>& result) {
  if (auto* error = std::get_if<HistoryError>(&result)) return error_json(*error);
  return {{"ok", true}, {"found", std::get<bool>(result)}};
}

// Runs `work` on the store's thread and answers with what it gives.
void answer_later(HistoryService& history, Call& call, std::function<json(HistoryStore&)> work) {
  auto done = call.take();
  history.run(std::move(work), [done, command = call.command()](json value) {
    if (auto at = value.find(rejected_key); at != value.end()) {
      done(Reply::rejected("invalid args `text` for command `" + command + "`: " + at->get<std::string>()));
      return;
    }
    done(Reply::resolved(std::move(value)));
  });
}

json message_json(StoredMessage& m) {
  // Details that do not read back cost that message its extras, never the conversation.
  json details = json::parse(m.details, nullptr, false);
  if (!details.is_object()) details = json::object();
  json out = {{"id", std::move(m.id)},       {"role", std::move(m.role)},   {"content", std::move(m.content)},
              {"timestamp", m.timestamp},     {"state", std::move(m.state)}, {"details", std::move(details)}};
  if (!m.reasoning.empty()) out["reasoning"] = std::move(m.reasoning);
  return out;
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
    if (const auto& stopped = store.stopped()) {
      out["stopped"] = {{"kind", history_error_kind_name(stopped->kind)}, {"message", stopped->message}};
    }
    return out;
  });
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
  auto on = target(cx, call, false);
  if (!on) return;
  answer_later(*on->history, call, [id = on->conversation](HistoryStore& store) {
    auto messages = store.load(id);
    if (auto* error = std::get_if<HistoryError>(&messages)) return error_json(*error);
    json rows = json::array();
    for (auto& m : std::get<std::vector<StoredMessage>>(messages)) rows.push_back(message_json(m));
    return json{{"ok", true}, {"messages", std::move(rows)}};
  });
}

void create_conversation(Context& cx, Call& call) {
  if (!call.only_known({"conversationId", "title", "createdAt", "updatedAt"})) return;
  auto on = target(cx, call, false);
  if (!on) return;
  auto head = conversation_head(call, on->conversation);
  if (!head) return;
  answer_later(*on->history, call, [head = std::move(*head)](HistoryStore& store) {
    auto made = store.create_conversation(head);
    if (auto* error = std::get_if<HistoryError>(&made)) return error_json(*error);
    return json{{"ok", true}, {"created", std::get<bool>(made)}};
  });
}

void add_message(Context& cx, Call& call) {
  if (!call.only_known({"conversationId", "updatedAt", "message"})) return;
  auto on = target(cx, call, false);
  if (!on) return;
  auto updated = time_arg(call, "updatedAt");
  if (!updated) return;
  auto saved = message(call, true);
  if (!saved) return;
  answer_later(*on->history, call, [id = on->conversation, updated = *updated, saved = std::move(*saved)](HistoryStore& store) {
    return outcome_json(store.add_message(id, updated, saved));
  });
}

void append_text(Context& cx, Call& call) {
  if (!call.only_known({"conversationId", "messageId", "field", "offset", "text"})) return;
  auto on = target(cx, call, true);
  if (!on) return;
  auto which = field(call);
  if (!which) return;
  auto offset = bounded(call, call.args(), "offset", "offset", HistoryStore::max_text_bytes);
  if (!offset) return;
  auto added = text(call, call.args(), "text", "text");
  if (!added) return;
  answer_later(*on->history, call,
               [id = on->conversation, message = on->message, which = *which, tail = TextTail{*offset, std::move(*added)}](
                   HistoryStore& store) { return outcome_json(store.append_text(id, message, which, tail)); });
}

void finish_message(Context& cx, Call& call) {
  if (!call.only_known({"conversationId", "messageId", "updatedAt", "state", "details", "content", "reasoning"})) return;
  auto on = target(cx, call, true);
  if (!on) return;
  auto updated = time_arg(call, "updatedAt");
  if (!updated) return;
  auto ended = state(call, call.args(), "state", "state");
  if (!ended) return;
  auto extras = details(call, call.args(), "details", "details", true);
  if (!extras) return;
  std::optional<TextTail> content, reasoning;
  if (!tail(call, "content", content) || !tail(call, "reasoning", reasoning)) return;
  answer_later(*on->history, call,
               [id = on->conversation, message = on->message, updated = *updated, ended = *ended, extras = *extras,
                content = std::move(content), reasoning = std::move(reasoning)](HistoryStore& store) {
                 return outcome_json(store.finish_message(id, message, updated, ended, extras, content, reasoning));
               });
}

void update_details(Context& cx, Call& call) {
  if (!call.only_known({"conversationId", "messageId", "details"})) return;
  auto on = target(cx, call, true);
  if (!on) return;
  auto changes = details(call, call.args(), "details", "details", true);
  if (!changes) return;
  answer_later(*on->history, call, [id = on->conversation, message = on->message, changes = json::parse(*changes)](HistoryStore& store) {
    return found_json(store.update_details(id, message, changes));
  });
}

void truncate(Context& cx, Call& call) {
  if (!call.only_known({"conversationId", "messageId", "keep", "content", "updatedAt"})) return;
  auto on = target(cx, call, true);
  if (!on) return;
  const json* keep = call.need("keep", ArgType::boolean);
  if (keep == nullptr) return;
  std::optional<std::string> content;
  if (call.has("content")) {
    if (!keep->get<bool>()) return call.reject_arg("content", "only a kept message takes a new text");
    content = text(call, call.args(), "content", "content");
    if (!content) return;
  }
  auto updated = time_arg(call, "updatedAt");
  if (!updated) return;
  answer_later(*on->history, call,
               [id = on->conversation, message = on->message, keep = keep->get<bool>(), content = std::move(content),
                updated = *updated](HistoryStore& store) {
                 return found_json(store.truncate(id, message, keep, content, updated));
               });
}

void retain(Context& cx, Call& call) {
  if (!call.only_known({"conversationId", "messageIds", "updatedAt"})) return;
  auto on = target(cx, call, false);
  if (!on) return;
  auto ids = id_list(call, "messageIds");
  if (!ids) return;
  auto updated = time_arg(call, "updatedAt");
  if (!updated) return;
  answer_later(*on->history, call, [id = on->conversation, ids = std::move(*ids), updated = *updated](HistoryStore& store) {
    return found_json(store.retain(id, ids, updated));
  });
}

// The pages' earlier way of saving: the whole message at its index.
void save_message(Context& cx, Call& call) {
  if (!call.only_known({"conversationId", "title", "createdAt", "updatedAt", "index", "message", "truncate"})) return;
  auto on = target(cx, call, false);
  if (!on) return;
  auto head = conversation_head(call, on->conversation);
  if (!head) return;
  auto index = bounded(call, call.args(), "index", "index", 1'000'000);
  if (!index) return;
  const json* truncate = nullptr;
  if (!call.lookup(call.args(), "truncate", "truncate", ArgType::boolean, truncate)) return;
  auto saved = message(call, false);
  if (!saved) return;
  answer_later(*on->history, call,
               [head = std::move(*head), index = *index, saved = std::move(*saved),
                truncate = truncate != nullptr && truncate->get<bool>()](HistoryStore& store) {
                 return outcome_json(store.save_message(head, index, saved, truncate));
               });
}

void rename(Context& cx, Call& call) {
  if (!call.only_known({"conversationId", "title", "updatedAt"})) return;
  auto on = target(cx, call, false);
  if (!on) return;
  auto name = title(call);
  if (!name) return;
  auto updated = time_arg(call, "updatedAt");
  if (!updated) return;
  answer_later(*on->history, call, [id = on->conversation, name = *name, updated = *updated](HistoryStore& store) {
    return found_json(store.rename(id, name, updated));
  });
}

// Delete and clear go to the file whatever the connection: what the user deleted stays deleted.
void remove(Context& cx, Call& call) {
  if (!call.only_known({"conversationId"})) return;
  auto on = target(cx, call, false);
  if (!on) return;
  answer_later(*on->history, call, [id = on->conversation](HistoryStore& store) { return found_json(store.remove(id)); });
}

void clear(Context& cx, Call& call) {
  if (!call.only_known({})) return;
  auto* history = service(cx, call);
  if (history == nullptr) return;
  answer_later(*history, call, [](HistoryStore& store) {
    if (auto error = store.clear()) return error_json(*error);
    // The size is asked for after the clearing, so the page is told what the file takes up now.
    return json{{"ok", true}, {"size", store.size_on_disk()}};
  });
}

// The saved conversations whose titles or messages hold the words searched for. Without a
// model connected the page searches what it holds itself, and the file is neither read nor made.
void search(Context& cx, Call& call) {
  if (!call.only_known({"query", "limit"})) return;
  auto* history = service(cx, call);
  if (history == nullptr) return;
  std::string query;
  std::int64_t limit = 0;
  if (!search_request(call, query, limit)) return;
  if (cx.model == nullptr || !cx.model->status().connected()) {
    call.resolve({{"ok", true}, {"results", json::array()}});
    return;
  }
  answer_later(*history, call, [query = std::move(query), limit](HistoryStore& store) {
    auto found = store.search(query, limit);
    if (auto* error = std::get_if<HistoryError>(&found)) return error_json(*error);
    json rows = json::array();
    for (auto& r : std::get<std::vector<SearchResult>>(found)) {
      json marks = json::array();
      for (auto [start, end] : r.marks) marks.push_back({start, end});
      rows.push_back({{"conversationId", std::move(r.conversation_id)},
                      {"title", std::move(r.title)},
                      {"updatedAt", r.updated_at},
                      {"messageId", r.message_id ? json(std::move(*r.message_id)) : json(nullptr)},
                      {"snippet", std::move(r.snippet)},
                      {"marks", std::move(marks)}});
    }
    return json{{"ok", true}, {"results", std::move(rows)}};
  });
}

// Every saved conversation whole, from the file, into a new file in the download folder.
void export_all(Context& cx, Call& call) {
  if (!call.only_known({})) return;
  auto* history = service(cx, call);
  if (history == nullptr) return;
  const std::string folder = history->downloads_folder();
  if (folder.empty()) {
    call.resolve(error_json({HistoryError::Kind::unavailable, "there is no download folder to export into"}));
    return;
  }
  answer_later(*history, call, [folder](HistoryStore& store) {
    auto written = export_history(store, folder);
    if (auto* error = std::get_if<HistoryError>(&written)) return error_json(*error);
    return json{{"ok", true}, {"file", std::get<std::string>(written)}, {"folder", folder}};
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
              {"history.createConversation", {history_default}, create_conversation},
              {"history.addMessage", {history_default}, add_message},
              {"history.appendText", {history_default}, append_text},
              {"history.finishMessage", {history_default}, finish_message},
              {"history.updateDetails", {history_default}, update_details},
              {"history.truncate", {history_default}, truncate},
              {"history.retain", {history_default}, retain},
              {"history.saveMessage", {history_default}, save_message},
              {"history.rename", {history_default}, rename},
              {"history.delete", {history_default}, remove},
              {"history.clear", {history_default}, clear},
              {"history.export", {history_default}, export_all},
              {"history.search", {history_default}, search},
          }};
}

}  // namespace nakhlora::commands
