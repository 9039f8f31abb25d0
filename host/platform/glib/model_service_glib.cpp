/*
 * Keeps one connection to a model server (address, model and key) and runs model listings and chat
 * replies over it through client_. The address and model are read from store_ at construction,
 * while the key comes later from keys_, so replies asked for before that are parked in running_
 * and started afterwards. A reply's Running record is shared between running_ and the callbacks
 * given to the client, which lets either side mute it or recognise it. Callbacks that may outlive
 * the service hold alive_ and check it before touching members.
 */
#include "platform/glib/model_service_glib.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <utility>
#include <vector>

namespace nakhlora {

namespace {

ReplyError masked(ReplyError error, const std::string& key) {
  error.message = without_key(std::move(error.message), key);
  return error;
}

}  // namespace

// connection_ is loaded from store_, so store_ must stay declared before it in the class.
GlibModelService::GlibModelService(ConnectionStore store, ModelClientOptions options)
    : store_(std::move(store)), connection_(store_.load()), client_(options) {
  if (!connection_) return;
  // Set before the lookup is asked for: an answer that came at once would otherwise be
  // overwritten, and replies would wait for good.
  key_pending_ = true;
  keys_.lookup(connection_->base_url, [this, alive = alive_](std::optional<std::string> key) {
    // An answer that comes while this service is being destroyed starts nothing.
    if (!*alive) return;
    key_pending_ = false;
    // The user may have connected or disconnected meanwhile; that is newer.
    if (key && connections_made_ == 0) {
      key_ = std::move(*key);
      key_storage_ = KeyStorage::secret_service;
    }
    // Runs whether or not a key was found, since a server may need none and held replies must
    // still go out.
    begin_waiting();
  });
}

GlibModelService::~GlibModelService() {
  *alive_ = false;
  // The client ends what still runs as it goes: nobody is called back from here.
  for (auto& [id, running] : running_) running->silent = true;
}

ModelStatus GlibModelService::status() {
  if (!connection_) return {};
  return {connection_->base_url, connection_->model, !key_.empty(), key_.empty() ? KeyStorage::none : key_storage_};
}

// The addresses must match exactly, so a key is not sent to another server. Even a trailing slash
// more or less gives an empty key.
std::string GlibModelService::stored_key_for(const std::string& base_url) const {
  return connection_ && connection_->base_url == base_url ? key_ : std::string();
}

void GlibModelService::ask_models(const std::string& base_url, const std::string& key, const std::string& request_id,
                                  std::function<void(ModelListResult)> done) {
  if (request_id.empty()) {
    client_.list_models(base_url, key, std::move(done));
    return;
  }
  // A second request of the same id replaces the first, which ends cancelled.
  if (auto it = listings_.find(request_id); it != listings_.end()) client_.cancel_list(it->second);
  // The callback needs the listing's number, which is known only once list_models returns, hence
  // the shared box. If listing 3 is replaced by 4 under the same id and ends after 4 was recorded,
  // it finds 4 in the map and leaves that entry alone.
  auto serial = std::make_shared<unsigned>(0);
  *serial = client_.list_models(base_url, key, [this, alive = alive_, request_id, serial, done = std::move(done)](ModelListResult result) {
    if (*alive) {
      if (auto it = listings_.find(request_id); it != listings_.end() && it->second == *serial) listings_.erase(it);
    }
    done(std::move(result));
  });
  listings_[request_id] = *serial;
}

void GlibModelService::list_models(const std::string& base_url, const std::optional<std::string>& api_key,
                                   const std::string& request_id, std::function<void(ModelListAnswer)> done) {
  // No key given means the one held for this address; an empty string given means no key at all.
  std::string key = api_key ? *api_key : stored_key_for(base_url);
  ask_models(base_url, key, request_id, [done = std::move(done), key](ModelListResult result) {
    if (auto* error = std::get_if<ReplyError>(&result)) return done(masked(std::move(*error), key));
    done(std::get<std::vector<std::string>>(std::move(result)));
  });
}

// Nothing held or stored changes until the listing has succeeded. The names it returns are not
// compared with `model`.
void GlibModelService::connect(const std::string& base_url, const std::string& model,
                               const std::optional<std::string>& api_key, const std::string& request_id,
                               std::function<void(ConnectAnswer)> done) {
  std::string key = api_key ? *api_key : stored_key_for(base_url);
  // Asked first, so that nothing is kept for an address or key the server refuses.
  ask_models(base_url, key, request_id, [this, base_url, model, key, done = std::move(done)](ModelListResult result) {
    if (auto* error = std::get_if<ReplyError>(&result)) return done(masked(std::move(*error), key));
    keep(base_url, model, key, done);
  });
}

void GlibModelService::keep(const std::string& base_url, const std::string& model, const std::string& key,
                            std::function<void(ConnectAnswer)> done) {
  // Saved before anything in memory changes, so a failed save leaves the current connection and
  // key in use.
  if (auto error = store_.save({base_url, model})) return done(reply_error(ReplyErrorKind::invalid_input, *error));
  const std::optional<std::string> previous = connection_ ? std::optional(connection_->base_url) : std::nullopt;
  connection_ = ConnectionSettings{base_url, model};
  // Tells a key lookup still under way since construction that its answer is out of date.
  ++connections_made_;
  key_ = key;
  key_storage_ = key.empty() ? KeyStorage::none : KeyStorage::session;
  if (previous && *previous != base_url) keys_.clear(*previous, [] {});
  if (key.empty()) {
    // A key stored earlier for this address has to go too, or the next start would look it up and
    // use it again.
    keys_.clear(base_url, [] {});
    return done(status());
  }
  keys_.store(base_url, key, [this, alive = alive_, base_url, key, done](bool stored) {
    // Another connect or a disconnect may have come before this answer; the storage is then not
    // this key's to change, but the caller still gets the current status.
    if (!*alive) return;
    // Without a Secret Service the key stays in memory for this run: never in a file.
    if (stored && connection_ && connection_->base_url == base_url && key_ == key) {
      key_storage_ = KeyStorage::secret_service;
    }
    done(status());
  });
}

void GlibModelService::disconnect(std::function<void(ModelStatus)> done) {
  cancel_all();
  store_.remove();
  const std::optional<std::string> previous = connection_ ? std::optional(connection_->base_url) : std::nullopt;
  connection_.reset();
  ++connections_made_;
  key_.clear();
  key_storage_ = KeyStorage::none;
  if (!previous) return done(status());
  keys_.clear(*previous, [this, alive = alive_, done = std::move(done)] {
    if (*alive) done(status());
  });
}

ReplyStart GlibModelService::start_reply(const std::string& webview, const std::string& reply_id,
                                         std::vector<ChatMessage> messages, ReplyHandlers handlers) {
  if (!connection_) return ReplyStart::not_connected;
  if (running_.count(reply_id) != 0) return ReplyStart::busy;
  auto running = std::make_shared<Running>(Running{webview, false, std::nullopt, settle_ != nullptr});
  // Two things can hold a reply back: the key lookup and settle_. Whichever finishes last starts
  // it, as the settle callback checks key_pending_ and begin_waiting() skips replies still
  // settling.
  if (key_pending_ || running->settling) {
    // A request sent before the keyring answers would go without the key, and a server that
    // needs one would refuse it: it waits, usually a few milliseconds after start-up.
    running->waiting = Waiting{std::move(messages), std::move(handlers)};
    // Entered before settle_ is called, because begin_held() looks the reply up here and settle_
    // might call back at once.
    running_[reply_id] = running;
    if (running->settling) {
      settle_([this, alive = alive_, reply_id, running] {
        if (!*alive) return;
        running->settling = false;
        if (!key_pending_) begin_held(reply_id, running);
      });
    }
    return ReplyStart::started;
  }
  if (!begin(reply_id, running, std::move(messages), std::move(handlers))) return ReplyStart::busy;
  return ReplyStart::started;
}

// Hands the reply to the client and records it as running only if the client accepts it. The sink
// keeps its own copy of the key, so errors are masked with the key this request was sent with,
// even after a reconnect.
bool GlibModelService::begin(const std::string& reply_id, const std::shared_ptr<Running>& running,
                             std::vector<ChatMessage> messages, ReplyHandlers handlers) {
  auto shared = std::make_shared<ReplyHandlers>(std::move(handlers));
  ReplySink sink{
      [running, shared](const std::string&, const ChatEvent& event) {
        if (!running->silent) shared->on_event(event);
      },
      [this, alive = alive_, running, shared, key = key_](const std::string& id, const ReplyOutcome& outcome) {
        if (*alive) {
          // Removed before on_end, so the handler can start a new reply under the same id. The
          // pointer comparison spares an entry that already belongs to a newer one.
          auto it = running_.find(id);
          if (it != running_.end() && it->second == running) running_.erase(it);
        }
        if (!running->silent) {
          if (const auto* error = std::get_if<ReplyError>(&outcome)) {
            shared->on_end(masked(*error, key));
          } else {
            shared->on_end(outcome);
          }
        }
        // A reply's request, its pieces and the page's scripts leave the heap full of small free
        // blocks that malloc keeps for itself: once no reply is on its way, they go back to
        // the system.
#if defined(__GLIBC__)
        if (*alive && running_.empty()) malloc_trim(0);
#endif
      }};
  if (!client_.start_reply(reply_id, connection_->base_url, key_, connection_->model, std::move(messages),
                           std::move(sink))) {
    return false;
  }
  running_[reply_id] = running;
  return true;
}

void GlibModelService::begin_waiting() {
  // Gathered first, since begin_held() erases and inserts entries in running_, which would upset a
  // loop over it.
  std::vector<std::pair<std::string, std::shared_ptr<Running>>> waiting;
  for (const auto& [id, running] : running_) {
    if (running->waiting && !running->settling) waiting.emplace_back(id, running);
  }
  for (auto& [id, running] : waiting) begin_held(id, running);
}

void GlibModelService::begin_held(const std::string& reply_id, const std::shared_ptr<Running>& running) {
  auto it = running_.find(reply_id);
  // The reply may have been cancelled, or its id taken by another, since it was held.
  if (it == running_.end() || it->second != running || !running->waiting) return;
  Waiting next = std::move(*running->waiting);
  running->waiting.reset();
  running_.erase(it);
  // The handlers are copied rather than moved, because on_end is still needed if the client
  // refuses the reply.
  if (connection_ && begin(reply_id, running, std::move(next.messages), next.handlers)) return;
  if (!running->silent) next.handlers.on_end(ReplyCancelled{});
}

// Covers listings as well as replies; where both have the same id, only the listing is cancelled.
bool GlibModelService::cancel_reply(const std::string& reply_id) {
  if (auto listing = listings_.find(reply_id); listing != listings_.end()) return client_.cancel_list(listing->second);
  auto it = running_.find(reply_id);
  if (it == running_.end()) return false;
  // A reply already sent keeps its entry here; the sink removes it when the client reports the
  // end.
  if (!it->second->waiting) return client_.cancel(reply_id);
  // Never sent: it ends here, as a sent one ends when its exchange is cancelled.
  const std::shared_ptr<Running> running = it->second;
  ReplyHandlers handlers = std::move(running->waiting->handlers);
  running_.erase(it);
  if (!running->silent) handlers.on_end(ReplyCancelled{});
  return true;
}

void GlibModelService::forget(const std::string& webview) {
  std::vector<std::string> ids;
  for (const auto& [id, running] : running_) {
    if (running->webview != webview) continue;
    // Muted before the cancelling below, so its handlers hear nothing, not even the end.
    running->silent = true;
    ids.push_back(id);
  }
  for (const auto& id : ids) cancel_reply(id);
}

// Unlike forget(), this leaves the replies audible, so their handlers are told of the
// cancellation. The ids are copied because cancel_reply() changes running_.
void GlibModelService::cancel_all() {
  std::vector<std::string> ids;
  for (const auto& [id, running] : running_) ids.push_back(id);
  for (const auto& id : ids) cancel_reply(id);
}

}  // namespace nakhlora
