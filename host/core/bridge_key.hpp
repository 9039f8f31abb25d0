// The per-process secret of the page bridge. Its text goes into the injected bridge script and
// nowhere else: never into a log, an error or a reply.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nakhlora {

class BridgeKey {
 public:
  // 32 bytes from the kernel's cryptographic random source, as 64 lowercase hex digits.
  // Nothing when the source fails.
  static std::optional<BridgeKey> generate();
  // A known key, for tests.
  static BridgeKey from_text(std::string text) { return BridgeKey(std::move(text)); }

  const std::string& text() const { return text_; }
  // Constant-time in the key's contents.
  bool matches(std::string_view candidate) const;

 private:
  explicit BridgeKey(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

}  // namespace nakhlora
