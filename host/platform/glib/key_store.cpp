/*
 * Asks libsecret for a key, or to keep or drop one, and reports through a callback from the main
 * loop. Each request carries a heap-allocated record with the caller's callback and a share of the
 * store's state; the completion takes the record back and frees it. The callback runs only if the
 * store is still alive by then.
 */
#include "platform/glib/key_store.hpp"

#include <libsecret/secret.h>

#include <utility>

namespace nakhlora {

namespace {

const SecretSchema* schema() {
  // The server address is the one attribute, so it alone tells one kept key from another. The
  // entry with the null name ends the attribute list.
  static const SecretSchema model_key = {
      "com.nakhlora.ai.ModelKey",
      SECRET_SCHEMA_NONE,
      {{"server", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &model_key;
}

}  // namespace

struct KeyStore::State {
  GCancellable* cancellable = g_cancellable_new();
  bool alive = true;
};

namespace {

// One request in flight. It keeps the store's state so that a late answer finds it marked dead
// instead of freed.
template <typename Done>
struct PendingCall {
  std::shared_ptr<KeyStore::State> state;
  Done done;
};

}  // namespace

KeyStore::KeyStore() : state_(std::make_shared<State>()) {}

KeyStore::~KeyStore() {
  // Cleared before the cancel, so that whatever completion the cancel sets off already finds the
  // store dead. Requests in flight still complete later, and free their records then.
  state_->alive = false;
  g_cancellable_cancel(state_->cancellable);
  g_object_unref(state_->cancellable);
  // The state can outlive the store through those records, so it must not keep a pointer to a
  // reference given up.
  state_->cancellable = nullptr;
}

void KeyStore::lookup(const std::string& base_url, std::function<void(std::optional<std::string>)> done) {
  using R = PendingCall<std::function<void(std::optional<std::string>)>>;
  secret_password_lookup(
      schema(), state_->cancellable,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<R> request(static_cast<R*>(data));
        GError* error = nullptr;
        gchar* key = secret_password_lookup_finish(result, &error);
        std::optional<std::string> found;
        if (key != nullptr) found = key;
        // The key was copied above because this wipes and frees libsecret's own buffer. It accepts
        // null, which is what a missing key gives.
        secret_password_free(key);
        if (error != nullptr) g_error_free(error);
        if (request->state->alive) request->done(std::move(found));
      },
      new R{state_, std::move(done)}, "server", base_url.c_str(), nullptr);
}

void KeyStore::store(const std::string& base_url, const std::string& key, std::function<void(bool)> done) {
  using R = PendingCall<std::function<void(bool)>>;
  const std::string label = "Nakhlora AI model server key (" + base_url + ")";
  // Storing again for the same address replaces the earlier key, as the attributes match.
  secret_password_store(
      schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), key.c_str(), state_->cancellable,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<R> request(static_cast<R*>(data));
        GError* error = nullptr;
        bool stored = secret_password_store_finish(result, &error) != FALSE;
        // The error may name the service, never the key: it is not shown anyway.
        if (error != nullptr) g_error_free(error);
        if (request->state->alive) request->done(stored);
      },
      new R{state_, std::move(done)}, "server", base_url.c_str(), nullptr);
}

void KeyStore::clear(const std::string& base_url, std::function<void()> done) {
  using R = PendingCall<std::function<void()>>;
  secret_password_clear(
      schema(), state_->cancellable,
      [](GObject*, GAsyncResult* result, gpointer data) {
        std::unique_ptr<R> request(static_cast<R*>(data));
        GError* error = nullptr;
        // The result is not looked at: done is called whether or not a key was removed.
        secret_password_clear_finish(result, &error);
        if (error != nullptr) g_error_free(error);
        if (request->state->alive) request->done();
      },
      new R{state_, std::move(done)}, "server", base_url.c_str(), nullptr);
}

}  // namespace nakhlora
