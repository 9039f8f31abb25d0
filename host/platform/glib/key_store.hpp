// The model server's key in the desktop's Secret Service (GNOME Keyring, KWallet), one per
// server address, asked asynchronously so that the main loop never waits on the keyring.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nakhlora {

class KeyStore {
 public:
  KeyStore();
  // Calls back no one afterwards: what is still asked is cancelled.
  ~KeyStore();
  KeyStore(const KeyStore&) = delete;
  KeyStore& operator=(const KeyStore&) = delete;

  // The key kept for `base_url`; nothing when there is none or no Secret Service answered.
  void lookup(const std::string& base_url, std::function<void(std::optional<std::string>)> done);
  // False when no Secret Service took it (none running, locked, refused).
  void store(const std::string& base_url, const std::string& key, std::function<void(bool)> done);
  void clear(const std::string& base_url, std::function<void()> done);

  // Shared with the requests in flight, which outlive the store when it goes first.
  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace nakhlora
