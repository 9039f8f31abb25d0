// model.*: the user's own model server, connected from the settings page, and the replies
// streamed from it into the page's callbacks. The key is taken in, never given back: no answer,
// rejection or callback carries it.
#include <algorithm>
#include <initializer_list>
#include <memory>

#include "core/commands/command.hpp"
#include "core/connection_settings.hpp"
#include "core/limits.hpp"
#include "core/model_server_url.hpp"
#include "core/model_service.hpp"
#include "core/text.hpp"

namespace nakhlora::commands {

namespace {

using nlohmann::json;

constexpr std::string_view model_default = "model:default";
// Holds for reply ids and request ids alike; the rejection texts of reply_id and request_id spell
// out 64 and have to change with it.
constexpr std::size_t max_reply_id = 64;
constexpr std::size_t max_base_url = 2048;
constexpr std::size_t max_api_key = 4096;
constexpr std::size_t max_messages = limits::request_messages;
// What one request's messages can hold: the page sends no more than one bridge message carries.
constexpr std::size_t max_total_content = limits::request_bytes;

bool valid_reply_id(std::string_view id) { return is_plain_id(id, max_reply_id); }

// The service, or nothing (and the call rejected) in a program built without one.
ModelService* service(Context& cx, Call& call) {
  if (cx.model == nullptr) call.reject("connected mode is not available");
  return cx.model;
}

// An address or model that is not set is sent as null rather than left out, so the page finds the
// same five names in each status. Of the key it learns whether there is one and how it is stored.
json status_json(const ModelStatus& s) {
  return {{"connected", s.connected()},
          {"baseUrl", s.base_url ? json(*s.base_url) : json(nullptr)},
          {"model", s.model ? json(*s.model) : json(nullptr)},
          {"hasKey", s.has_key},
          {"keyStorage", key_storage_name(s.key_storage)}};
}

// The message and the location may repeat text from the server, which could echo the key it was
// sent, so both go through without_key. `kind`, `status` and `message` are there for each error;
// the other fields are left out when they hold nothing.
json error_json(const ReplyError& e, std::string_view key) {
  json out = {{"kind", reply_error_kind_name(e.kind)}, {"status", e.status}, {"message", without_key(e.message, key)}};
  if (e.timeout) out["timeout"] = timeout_kind_name(*e.timeout);
  if (e.retry_after) out["retryAfter"] = e.retry_after->count();
  if (!e.location.empty()) out["location"] = without_key(e.location, key);
  if (!e.certificate.empty()) out["certificate"] = e.certificate;
  return out;
}

// The shape for a request that was well formed but did not succeed. It is sent as a resolved
// answer, so the page tells it from success by `ok`; rejections are for malformed arguments and
// calls that cannot be carried out.
json failure(json error) { return {{"ok", false}, {"error", std::move(error)}}; }

// The `baseUrl` argument normalised; on a bad address the call is answered and nothing returned.
std::optional<std::string> base_url(Call& call) {
  auto text = call.need_string("baseUrl");
  if (!text) return std::nullopt;
  // Limits the text as the page sent it, before any work is spent on normalising it.
  if (text->size() > max_base_url) {
    call.reject_arg("baseUrl", "an address is at most " + std::to_string(max_base_url) + " bytes long");
    return std::nullopt;
  }
  auto normalised = normalise_base_url(*text);
  if (auto* error = std::get_if<BaseUrlError>(&normalised)) {
    // A mistyped address is an ordinary result for a settings form, so it is resolved like a
    // server's failure. This error has just `kind` and `message`, without the `status` that
    // error_json adds.
    call.resolve(failure({{"kind", "invalid_address"}, {"message", base_url_error_code(*error)}}));
    return std::nullopt;
  }
  return std::get<std::string>(std::move(normalised));
}

// False when the call was rejected; `key` stays empty when no key was given.
bool api_key(Call& call, std::optional<std::string>& key) {
  // An empty string passes the checks below and stays a given key, distinct from no key at all;
  // the service is handed that difference.
  if (!call.optional_string("apiKey", key)) return false;
  if (!key) return true;
  if (key->size() > max_api_key) {
    call.reject_arg("apiKey", "a key is at most " + std::to_string(max_api_key) + " bytes long");
    return false;
  }
  if (has_control_character(*key)) {
    call.reject_arg("apiKey", "a key has no control characters");
    return false;
  }
  return true;
}

std::optional<std::string> model_name(Call& call) {
  auto model = call.need_string("model");
  if (!model) return std::nullopt;
  if (!valid_model_name(*model)) {
    call.reject_arg("model", "a model name is 1 to " + std::to_string(max_model_name) + " bytes without control characters");
    return std::nullopt;
  }
  return model;
}

std::optional<std::string> reply_id(Call& call) {
  auto id = call.need_string("id");
  // A missing id skips this test: need_string has rejected the call by then, and the empty
  // optional is returned as it is.
  if (id && !valid_reply_id(*id)) {
    call.reject_arg("id", "a reply id is 1 to 64 letters, digits, `-` and `_`");
    return std::nullopt;
  }
  return id;
}

// Copies the page's conversation in its order. The first bad entry refuses the whole request, and
// the rejection names the place, such as `messages[2].role`.
std::optional<std::vector<ChatMessage>> messages(Call& call) {
  const json* list = call.need("messages", ArgType::array);
  if (list == nullptr) return std::nullopt;
  if (list->empty() || list->size() > max_messages) {
    call.reject_arg("messages", "a conversation has 1 to " + std::to_string(max_messages) + " messages");
    return std::nullopt;
  }
  std::vector<ChatMessage> out;
  out.reserve(list->size());
  std::size_t total = 0;
  for (std::size_t i = 0; i < list->size(); ++i) {
    const json& item = (*list)[i];
    const std::string shown = "messages[" + std::to_string(i) + "]";
    if (!item.is_object()) {
      call.reject_arg(shown, "expected an object");
      return std::nullopt;
    }
    if (!call.only_known(item, shown + ".", {"role", "content"})) return std::nullopt;
    const json* role = call.need(item, "role", shown + ".role", ArgType::string);
    if (role == nullptr) return std::nullopt;
    auto parsed = parse_role(role->get_ref<const std::string&>());
    if (!parsed) {
      call.reject_arg(shown + ".role", "a role is `user`, `assistant` or `system`");
      return std::nullopt;
    }
    const json* content = call.need(item, "content", shown + ".content", ArgType::string);
    if (content == nullptr) return std::nullopt;
    // Adds up the bytes of the contents alone, not the roles or the JSON around them. The test
    // comes before the copy below, so the copied text never exceeds the limit: with a limit of 10,
    // contents of 6 and 5 bytes reach 11 and the second is not copied.
    total += content->get_ref<const std::string&>().size();
    if (total > max_total_content) {
      call.reject_arg("messages", "a request holds at most " + std::to_string(max_total_content) + " bytes of text");
      return std::nullopt;
    }
    out.push_back({*parsed, content->get<std::string>()});
  }
  return out;
}

void status(Context& cx, Call& call) {
  if (!call.only_known({})) return;
  // A null service has rejected the call already, so there is nothing left to do in that case.
  if (auto* model = service(cx, call)) call.resolve(status_json(model->status()));
}

// The optional `id` a model list or connect is cancelled by; false when the call was rejected.
bool request_id(Call& call, std::string& id) {
  std::optional<std::string> given;
  if (!call.optional_string("id", given)) return false;
  if (given && !valid_reply_id(*given)) {
    call.reject_arg("id", "a request id is 1 to 64 letters, digits, `-` and `_`");
    return false;
  }
  // No id is passed on as an empty string. It cannot be mixed up with a given id, since an empty
  // one is refused above.
  id = given.value_or("");
  return true;
}

void list_models(Context& cx, Call& call) {
  if (!call.only_known({"baseUrl", "apiKey", "id"})) return;
  auto* model = service(cx, call);
  if (model == nullptr) return;
  std::optional<std::string> key;
  if (!api_key(call, key)) return;
  std::string id;
  if (!request_id(call, id)) return;
  // Read last because it may resolve the call itself: a malformed key or id is thereby rejected
  // before a bad address gets its `ok: false` answer.
  auto base = base_url(call);
  if (!base) return;
  // The answer comes through a callback that may outlive `call`, so the right to answer is moved
  // into `done`. After this line `call` is not to be answered.
  auto done = call.take();
  // The callback owns copies of the address and the key: the key to strip it from an error, the
  // address to tell the page its normalised form. They are copied, not moved, because `base` and
  // `key` are also arguments of this same call, and the order in which arguments are evaluated is
  // not fixed.
  model->list_models(*base, key, id, [done, base = *base, key = key.value_or("")](ModelListAnswer answer) {
    if (auto* error = std::get_if<ReplyError>(&answer)) return done(Reply::resolved(failure(error_json(*error, key))));
    done(Reply::resolved({{"ok", true}, {"baseUrl", base}, {"models", std::get<std::vector<std::string>>(answer)}}));
  });
}

void connect(Context& cx, Call& call) {
  if (!call.only_known({"baseUrl", "model", "apiKey", "id"})) return;
  auto* model = service(cx, call);
  if (model == nullptr) return;
  std::optional<std::string> key;
  if (!api_key(call, key)) return;
  auto name = model_name(call);
  if (!name) return;
  std::string id;
  if (!request_id(call, id)) return;
  // Last for the same reason as in list_models: the other arguments are rejected before a bad
  // address is resolved.
  auto base = base_url(call);
  if (!base) return;
  auto done = call.take();
  model->connect(*base, *name, key, id, [done, key = key.value_or("")](ConnectAnswer answer) {
    if (auto* error = std::get_if<ReplyError>(&answer)) return done(Reply::resolved(failure(error_json(*error, key))));
    // Success carries the new status, with address and model in it, so the page need not ask for
    // it with a second call.
    done(Reply::resolved({{"ok", true}, {"status", status_json(std::get<ModelStatus>(answer))}}));
  });
}

void disconnect(Context& cx, Call& call) {
  if (!call.only_known({})) return;
  auto* model = service(cx, call);
  if (model == nullptr) return;
  auto done = call.take();
  // There is no failure branch: the page gets the status the service reports once it is done.
  model->disconnect([done](ModelStatus s) { done(Reply::resolved(status_json(s))); });
}

// Figures that are not known are left out rather than sent as 0, so the page can tell unknown from
// none.
json usage_json(const std::string& id, const Usage& usage) {
  json out = {{"id", id}, {"type", "usage"}};
  if (usage.prompt_tokens) out["promptTokens"] = *usage.prompt_tokens;
  // Prefers completion_tokens and falls back on predicted_tokens. The choice goes by presence, not
  // value: a completion count of 0 beside a predicted count of 12 gives 0, and 12 is used when
  // there is no completion count.
  if (auto completion = usage.completion_tokens ? usage.completion_tokens : usage.predicted_tokens) {
    out["completionTokens"] = *completion;
  }
  if (usage.tokens_per_second) out["tokensPerSecond"] = *usage.tokens_per_second;
  return out;
}

// What the page's callback gets for one piece of the reply; nothing for the pieces that only
// the end reports.
std::optional<json> event_json(const std::string& id, const ChatEvent& event) {
  if (auto* text = std::get_if<TextDelta>(&event)) return json{{"id", id}, {"type", "text"}, {"text", text->text}};
  if (auto* text = std::get_if<ReasoningDelta>(&event)) {
    return json{{"id", id}, {"type", "reasoning"}, {"text", text->text}};
  }
  if (auto* finish = std::get_if<Finish>(&event)) return json{{"id", id}, {"type", "finish"}, {"reason", finish->reason}};
  if (auto* usage = std::get_if<Usage>(&event)) return usage_json(id, *usage);
  if (auto* wait = std::get_if<RetryWait>(&event)) return json{{"id", id}, {"type", "wait"}, {"seconds", wait->seconds}};
  // A kind of event added to ChatEvent without a branch above also ends up here, and is dropped
  // with no error from the compiler.
  return std::nullopt;
}

json end_json(const std::string& id, const std::string& model, const ReplyOutcome& outcome) {
  json out = {{"id", id}, {"type", "end"}, {"model", model}};
  std::visit(
      [&out](const auto& o) {
        using T = std::decay_t<decltype(o)>;
        // The branches have to be `if constexpr`, since error_json compiles for a ReplyError
        // alone. An outcome type added later without a branch would still compile, and the page
        // would get an end without `outcome`.
        if constexpr (std::is_same_v<T, ReplyCompleted>) out["outcome"] = "completed";
        if constexpr (std::is_same_v<T, ReplyInterrupted>) out["outcome"] = "interrupted";
        if constexpr (std::is_same_v<T, ReplyCancelled>) out["outcome"] = "cancelled";
        if constexpr (std::is_same_v<T, ReplyError>) {
          out["outcome"] = "error";
          out["error"] = error_json(o, "");
        }
      },
      outcome);
  return out;
}

// The page is answered twice over: the call itself tells whether the reply started, and the text,
// usage and end then arrive through the callback, each marked with the reply's id. All arguments
// are checked before the service is asked to start.
void start_reply(Context& cx, Call& call) {
  if (!call.only_known({"id", "callback", "messages"})) return;
  auto* model = service(cx, call);
  if (model == nullptr) return;
  auto id = reply_id(call);
  if (!id) return;
  auto callback = call.need_id("callback");
  if (!callback) return;
  auto conversation = messages(call);
  if (!conversation) return;
  const std::string webview = call.caller().webview_label;
  // Read before the start and kept for the end event, so that event names the model connected when
  // the reply began, even if another is connected while it streams.
  const std::string model_used = model->status().model.value_or("");
  // The handlers hold this reference beyond the present call, so the host services have to outlive
  // each reply. The label, callback number and id are copied into them for the same reason.
  HostServices& host = cx.host;
  ReplyHandlers handlers{
      [&host, webview, callback = *callback, id = *id](const ChatEvent& event) {
        // Pieces for which event_json returns nothing do not reach the page.
        if (auto payload = event_json(id, event)) host.run_callback(webview, callback, *payload);
      },
      [&host, webview, callback = *callback, id = *id, model_used](const ReplyOutcome& outcome) {
        host.run_callback(webview, callback, end_json(id, model_used, outcome));
      }};
  // The conversation and the handlers are moved away here and cannot be used below; `id` is not
  // moved, because the busy rejection still names it. There is no default case, so a compiler can
  // warn when ReplyStart gains a value.
  switch (model->start_reply(webview, *id, std::move(*conversation), std::move(handlers))) {
    case ReplyStart::started: return call.resolve({{"started", true}});
    case ReplyStart::not_connected: return call.reject("no model server is connected");
    case ReplyStart::busy: return call.reject("reply `" + *id + "` is already streaming");
  }
}

void cancel_reply(Context& cx, Call& call) {
  if (!call.only_known({"id"})) return;
  auto* model = service(cx, call);
  if (model == nullptr) return;
  auto id = reply_id(call);
  if (!id) return;
  // The service's answer is passed on in a resolved reply, so a cancel that found nothing to stop
  // need not be handled as an error by the page.
  call.resolve({{"cancelled", model->cancel_reply(*id)}});
}

}  // namespace

// Ties each command name to its handler. All six ask for the same permission, so they are granted
// together; a command that should be granted separately needs a permission name of its own.
CommandGroup model_commands() {
  return {"model",
          {
              {"model.status", {model_default}, status},
              {"model.listModels", {model_default}, list_models},
              {"model.connect", {model_default}, connect},
              {"model.disconnect", {model_default}, disconnect},
              {"model.startReply", {model_default}, start_reply},
              {"model.cancelReply", {model_default}, cancel_reply},
          }};
}

}  // namespace nakhlora::commands
