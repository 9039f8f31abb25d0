// The core's address and pattern reading with GLib and GIO.
#include "core/system_text.hpp"

#include <gio/gio.h>
#include <glib.h>

namespace nakhlora {

namespace {

struct UriUnref {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};

std::optional<std::string> part(const char* text) {
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

// Takes over the caller's one reference to the regex and drops it on destruction; a copy would
// drop it twice, hence no copying.
class GlibPattern final : public TextPattern {
 public:
  explicit GlibPattern(GRegex* regex) : regex_(regex) {}
  ~GlibPattern() override { g_regex_unref(regex_); }
  GlibPattern(const GlibPattern&) = delete;
  GlibPattern& operator=(const GlibPattern&) = delete;

  bool matches(std::string_view text) const override {
    // The explicit length matters because a string_view need not end in a NUL. The pattern may
    // match anywhere in the text unless it anchors itself, and a matching error also comes back as
    // false.
    return g_regex_match_full(regex_, text.data(), static_cast<gssize>(text.size()), 0,
                              static_cast<GRegexMatchFlags>(0), nullptr, nullptr) != FALSE;
  }

 private:
  GRegex* regex_;
};

}  // namespace

std::optional<UriParts> parse_uri(const std::string& text) {
  // ENCODED keeps the path's own %-escapes as they are.
  std::unique_ptr<GUri, UriUnref> uri(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr));
  if (!uri) return std::nullopt;
  // Scheme and path are always present in a parsed GUri, so they skip `part`; the port is -1 when
  // the address names none.
  return UriParts{g_uri_get_scheme(uri.get()), part(g_uri_get_userinfo(uri.get())), part(g_uri_get_host(uri.get())),
                  g_uri_get_port(uri.get()),   g_uri_get_path(uri.get()),            part(g_uri_get_query(uri.get())),
                  part(g_uri_get_fragment(uri.get()))};
}

// A port of -1 leaves the port out, so what `parse_uri` returns can be passed on unchanged.
std::string join_uri(const std::string& scheme, const std::string& host, int port, const std::string& path) {
  gchar* joined = g_uri_join(G_URI_FLAGS_ENCODED, scheme.c_str(), nullptr, host.c_str(), port, path.c_str(), nullptr,
                             nullptr);
  std::string result(joined);
  g_free(joined);
  return result;
}

bool is_loopback_address(const std::string& host) {
  GInetAddress* address = g_inet_address_new_from_string(host.c_str());
  if (address == nullptr) return false;
  const bool loopback = g_inet_address_get_is_loopback(address);
  g_object_unref(address);
  return loopback;
}

// An invalid pattern yields nullptr, so callers must check before matching.
std::unique_ptr<TextPattern> TextPattern::compile(const std::string& pattern) {
  GRegex* regex = g_regex_new(pattern.c_str(), static_cast<GRegexCompileFlags>(0), static_cast<GRegexMatchFlags>(0),
                              nullptr);
  if (regex == nullptr) return nullptr;
  return std::make_unique<GlibPattern>(regex);
}

}  // namespace nakhlora
