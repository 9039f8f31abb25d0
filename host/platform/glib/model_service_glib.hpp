// The model service of the real program: the connection kept in the settings file, the key in
// the Secret Service (or only in memory when none answers), and replies through ModelClient.
// Main loop only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/model_service.hpp"
#include "platform/glib/connection_store.hpp"
#include "platform/glib/key_store.hpp"
#include "platform/glib/model_client.hpp"

namespace nakhlora {

class GlibModelService final : public ModelService {
 public:
  // Reads the kept connection and asks the keyring for its key.
  explicit GlibModelService(ConnectionStore store, ModelClientOptions options = {});
  ~GlibModelService() override;
  GlibModelService(const GlibModelService&) = delete;
  GlibModelService& operator=(const GlibModelService&) = delete;

  ModelStatus status() override;
  void list_models(const std::string& base_url, const std::optional<std::string>& api_key,
                   std::function<void(ModelListAnswer)> done) override;
  void connect(const std::string& base_url, const std::string& model, const std::optional<std::string>& api_key,
               std::function<void(ConnectAnswer)> done) override;
  void disconnect(std::function<void(ModelStatus)> done) override;
  ReplyStart start_reply(const std::string& webview, const std::string& reply_id, std::vector<ChatMessage> messages,
                         ReplyHandlers handlers) override;
  bool cancel_reply(const std::string& reply_id) override;
  void forget(const std::string& webview) override;

 private:
  // A reply that waits for the kept key, which the keyring has not given yet.
  struct Waiting {
    std::vector<ChatMessage> messages;
    ReplyHandlers handlers;
  };
  struct Running {
    std::string webview;
    bool silent = false;  // its page is gone: end it without calling back
    std::optional<Waiting> waiting;
  };

  // The key sent to `base_url` when the page gives none.
  std::string stored_key_for(const std::string& base_url) const;
  void keep(const std::string& base_url, const std::string& model, const std::string& key,
            std::function<void(ConnectAnswer)> done);
  // Sends the reply's request; false when the client holds a reply of that id already.
  bool begin(const std::string& reply_id, const std::shared_ptr<Running>& running, std::vector<ChatMessage> messages,
             ReplyHandlers handlers);
  // Starts the replies that waited for the keyring's answer.
  void begin_waiting();
  void cancel_all();

  ConnectionStore store_;
  std::optional<ConnectionSettings> connection_;
  std::string key_;  // empty: none
  KeyStorage key_storage_ = KeyStorage::none;
  unsigned connections_made_ = 0;  // a key read for an older connection must not land on a newer one
  bool key_pending_ = false;       // the kept connection's key is still being read
  std::map<std::string, std::shared_ptr<Running>> running_;  // by reply id
  // Before the client: its destructor ends the replies, whose handlers refer to this.
  KeyStore keys_;
  ModelClient client_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace nakhlora
