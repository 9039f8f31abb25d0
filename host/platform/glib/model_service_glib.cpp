#include "platform/glib/model_service_glib.hpp"

#include <utility>
#include <vector>

namespace nakhlora {

namespace {

ReplyError masked(ReplyError error, const std::string& key) {
  error.message = without_key(std::move(error.message), key);
  return error;
}

}  // namespace

GlibModelService::GlibModelService(ConnectionStore store, ModelClientOptions options)
    : store_(std::move(store)), connection_(store_.load()), client_(options) {
  if (!connection_) return;
  keys_.lookup(connection_->base_url, [this](std::optional<std::string> key) {
    // The user may have connected or disconnected meanwhile; that is newer.
    if (!key || connections_made_ != 0) return;
    key_ = std::move(*key);
    key_storage_ = KeyStorage::secret_service;
  });
}

GlibModelService::~GlibModelService() { *alive_ = false; }

ModelStatus GlibModelService::status() {
  if (!connection_) return {};
  return {connection_->base_url, connection_->model, !key_.empty(), key_.empty() ? KeyStorage::none : key_storage_};
}

std::string GlibModelService::stored_key_for(const std::string& base_url) const {
  return connection_ && connection_->base_url == base_url ? key_ : std::string();
}

void GlibModelService::list_models(const std::string& base_url, const std::optional<std::string>& api_key,
                                   std::function<void(ModelListAnswer)> done) {
  std::string key = api_key ? *api_key : stored_key_for(base_url);
  client_.list_models(base_url, key, [done = std::move(done), key](ModelListResult result) {
    if (auto* error = std::get_if<ReplyError>(&result)) return done(masked(std::move(*error), key));
    done(std::get<std::vector<std::string>>(std::move(result)));
  });
}

void GlibModelService::connect(const std::string& base_url, const std::string& model,
                               const std::optional<std::string>& api_key, std::function<void(ConnectAnswer)> done) {
  std::string key = api_key ? *api_key : stored_key_for(base_url);
  // Asked first, so that nothing is kept for an address or key the server refuses.
  client_.list_models(base_url, key, [this, base_url, model, key, done = std::move(done)](ModelListResult result) {
    if (auto* error = std::get_if<ReplyError>(&result)) return done(masked(std::move(*error), key));
    keep(base_url, model, key, done);
  });
}

void GlibModelService::keep(const std::string& base_url, const std::string& model, const std::string& key,
                            std::function<void(ConnectAnswer)> done) {
  if (auto error = store_.save({base_url, model})) return done(reply_error(ReplyErrorKind::invalid_input, *error));
  const std::optional<std::string> previous = connection_ ? std::optional(connection_->base_url) : std::nullopt;
  connection_ = ConnectionSettings{base_url, model};
  ++connections_made_;
  key_ = key;
  key_storage_ = key.empty() ? KeyStorage::none : KeyStorage::session;
  if (previous && *previous != base_url) keys_.clear(*previous, [] {});
  if (key.empty()) {
    keys_.clear(base_url, [] {});
    return done(status());
  }
  keys_.store(base_url, key, [this, base_url, key, done](bool stored) {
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
  keys_.clear(*previous, [this, done = std::move(done)] { done(status()); });
}

ReplyStart GlibModelService::start_reply(const std::string& webview, const std::string& reply_id,
                                         std::vector<ChatMessage> messages, ReplyHandlers handlers) {
  if (!connection_) return ReplyStart::not_connected;
  if (running_.count(reply_id) != 0) return ReplyStart::busy;
  auto running = std::make_shared<Running>(Running{webview, false});
  auto shared = std::make_shared<ReplyHandlers>(std::move(handlers));
  ReplySink sink{
      [running, shared](const std::string&, const ChatEvent& event) {
        if (!running->silent) shared->on_event(event);
      },
      [this, alive = alive_, running, shared, key = key_](const std::string& id, const ReplyOutcome& outcome) {
        if (*alive) {
          auto it = running_.find(id);
          if (it != running_.end() && it->second == running) running_.erase(it);
        }
        if (running->silent) return;
        if (const auto* error = std::get_if<ReplyError>(&outcome)) return shared->on_end(masked(*error, key));
        shared->on_end(outcome);
      }};
  if (!client_.start_reply(reply_id, connection_->base_url, key_, connection_->model, std::move(messages),
                           std::move(sink))) {
    return ReplyStart::busy;
  }
  running_[reply_id] = running;
  return ReplyStart::started;
}

bool GlibModelService::cancel_reply(const std::string& reply_id) {
  if (running_.count(reply_id) == 0) return false;
  return client_.cancel(reply_id);
}

void GlibModelService::forget(const std::string& webview) {
  std::vector<std::string> ids;
  for (const auto& [id, running] : running_) {
    if (running->webview != webview) continue;
    running->silent = true;
    ids.push_back(id);
  }
  for (const auto& id : ids) client_.cancel(id);
}

void GlibModelService::cancel_all() {
  std::vector<std::string> ids;
  for (const auto& [id, running] : running_) ids.push_back(id);
  for (const auto& id : ids) client_.cancel(id);
}

}  // namespace nakhlora
