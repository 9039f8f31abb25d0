/*
 * Keeps the model server requests under way, replies by the caller's id and model lists by a
 * running number, and starts, cancels or abandons them. Each map entry is the client's own
 * reference to an exchange, and the exchange is given a callback that erases that entry. All
 * exchanges share one set of options, sessions and main context. Nothing here takes a lock, so
 * calls belong on the thread that runs that context.
 */
#include "platform/glib/model_client.hpp"

#include <map>

#include "core/model_server_replies.hpp"
#include "core/model_server_url.hpp"
#include "platform/glib/model_exchange.hpp"
#include "platform/glib/model_reply_exchange.hpp"

namespace nakhlora {

namespace {

// A model list is small; this bounds a server that never stops sending one.
constexpr std::size_t max_model_list_body = 8 * 1024 * 1024;

// Gathers the body of one model list whole and parses it at the end. Success, failure and
// cancellation all leave through end(), which reports once.
class ListExchange final : public Exchange {
 public:
  ListExchange(std::shared_ptr<ExchangeShared> shared, const std::string& base_url, std::string api_key,
               std::function<void(ModelListResult)> done, std::function<void()> forget)
      : Exchange(std::move(shared), models_url(base_url), std::move(api_key)),
        done_(std::move(done)),
        forget_(std::move(forget)) {
    // The last argument drops this limit when the response headers arrive; from then on the timer
    // that each piece of body restarts bounds the wait.
    set_deadline(TimeoutKind::first_byte, options().list_timeout, true);
  }

  void start() { send("GET", {}, "application/json"); }
  void cancel() { end(reply_error(ReplyErrorKind::cancelled, "the request was cancelled")); }

 private:
  void on_body(std::string_view bytes) override {
    // Checked before appending, so body_ never passes 8 MiB; a list of exactly that size is still
    // accepted.
    if (body_.size() + bytes.size() > max_model_list_body) {
      return end(reply_error(ReplyErrorKind::http, "the model list is larger than any this program reads", 200));
    }
    body_.append(bytes);
  }

  void on_body_end(bool clean) override {
    if (!clean) return end(reply_error(ReplyErrorKind::connection, "the connection broke while the model list came", 200));
    auto list = parse_model_list(body_);
    if (auto* ids = std::get_if<std::vector<std::string>>(&list)) return end(std::move(*ids));
    end(reply_error(ReplyErrorKind::http, std::get<std::string>(std::move(list)), 200));
  }

  void on_http_error(unsigned status, std::string message, std::optional<std::chrono::seconds> retry_after) override {
    ReplyError error = reply_error(error_kind_for_status(status), std::move(message), status);
    // The wait is passed on for a 429 only; a Retry-After sent with a 503, say, is dropped.
    if (status == 429) error.retry_after = retry_after;
    end(std::move(error));
  }

  void on_failure(ReplyError error) override { end(std::move(error)); }

  void end(ModelListResult result) {
    auto self = shared_from_this();  // forget_ drops the client's reference
    // The first outcome wins: stop() returns false once the exchange has ended.
    if (!stop()) return;
    // The entry is erased before done_ runs, so a callback that asks cancel_list about this id
    // gets false.
    forget_();
    if (done_) done_(std::move(result));
  }

  std::string body_;
  std::function<void(ModelListResult)> done_;
  std::function<void()> forget_;
};

}  // namespace

struct ModelClient::State {
  std::shared_ptr<ExchangeShared> shared;
  std::map<std::string, std::shared_ptr<ReplyExchange>> replies;
  std::map<unsigned, std::shared_ptr<ListExchange>> lists;
  unsigned next_list = 0;
};

ModelClient::ModelClient(ModelClientOptions options) : state_(std::make_shared<State>()) {
  state_->shared = std::make_shared<ExchangeShared>(options);
}

ModelClient::~ModelClient() {
  // Moved out first, so that an erase from the state's maps cannot invalidate the loops below.
  auto replies = std::move(state_->replies);
  auto lists = std::move(state_->lists);
  for (auto& [id, reply] : replies) reply->abandon();
  for (auto& [id, list] : lists) list->abandon();
  replies.clear();
  lists.clear();
  // Cancelled operations still call back once; their callbacks hold the exchanges.
  ExchangeShared& shared = *state_->shared;
  while (shared.in_flight > 0) g_main_context_iteration(shared.context, TRUE);
}

unsigned ModelClient::list_models(const std::string& base_url, const std::string& api_key,
                                  std::function<void(ModelListResult)> done) {
  const unsigned id = state_->next_list++;
  // Weak, because the state owns the exchange that holds this callback; a strong reference would
  // make a cycle.
  std::weak_ptr<State> weak = state_;
  auto list = std::make_shared<ListExchange>(state_->shared, base_url, api_key, std::move(done), [weak, id] {
    if (auto state = weak.lock()) state->lists.erase(id);
  });
  // Entered before start(), so that the erasing callback has an entry to find.
  state_->lists.emplace(id, list);
  list->start();
  return id;
}

bool ModelClient::cancel_list(unsigned list) {
  auto found = state_->lists.find(list);
  if (found == state_->lists.end()) return false;
  // A reference of its own, because cancel() erases the map entry that `found` points to.
  std::shared_ptr<ListExchange> exchange = found->second;
  exchange->cancel();
  return true;
}

bool ModelClient::start_reply(const std::string& request_id, const std::string& base_url, const std::string& api_key,
                              const std::string& model, std::vector<ChatMessage> messages, ReplySink sink) {
  if (state_->replies.contains(request_id)) return false;
  std::weak_ptr<State> weak = state_;
  auto reply = std::make_shared<ReplyExchange>(state_->shared, request_id, base_url, api_key, model,
                                               std::move(messages), std::move(sink), [weak, request_id] {
                                                 if (auto state = weak.lock()) state->replies.erase(request_id);
                                               });
  state_->replies.emplace(request_id, reply);
  reply->start();
  return true;
}

bool ModelClient::cancel(const std::string& request_id) {
  auto found = state_->replies.find(request_id);
  if (found == state_->replies.end()) return false;
  std::shared_ptr<ReplyExchange> reply = found->second;
  reply->cancel();
  return true;
}

std::size_t ModelClient::active() const { return state_->replies.size(); }

}  // namespace nakhlora
