/*
 * Serves requests out of a bundle of brotli-compressed files. The constructor completes one policy
 * per HTML page; after that, answering only reads the members. A request address becomes a path,
 * the path a bundle file, and the file a decompressed body with its headers. The lookup for an
 * answer falls back to the index page, while names_file uses the lookup without that fallback.
 */
#include "core/protocol.hpp"

#include <array>
#include <cstring>

#include "core/csp.hpp"
#include "core/mime.hpp"
#include "core/percent.hpp"
#include "core/text.hpp"
#include "core/utf8.hpp"

namespace nakhlora {

namespace {

// A path with a malformed escape is taken literally, as browsers do.
std::string decoded_path(std::string_view text) { return percent_decode(text).value_or(std::string(text)); }

Blob text_blob(std::string_view text) {
  auto data = std::make_unique_for_overwrite<std::uint8_t[]>(text.size());
  std::memcpy(data.get(), text.data(), text.size());
  return Blob(std::move(data), text.size());
}

}  // namespace

// The first match wins, ignoring ASCII case. An absent header and an empty one both give an empty
// view; otherwise the view points into this response.
std::string_view Response::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (ascii_equal_nocase(key, name)) return value;
  }
  return {};
}

std::string request_path(std::string_view uri, std::string_view app_origin) {
  uri = uri.substr(0, uri.find_first_of("?#"));
  // An address that does not start with the origin yields an empty path, and so "index.html".
  std::string_view path = uri.starts_with(app_origin) ? uri.substr(app_origin.size()) : std::string_view{};
  // Dropped before decoding, so an escaped slash at the end stays: "/a%2F" becomes "a/".
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = make_valid_utf8(decoded_path(path));
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

const BundleFile* find_named(const Bundle& bundle, std::string_view path) {
  const std::string base = "/" + std::string(path);
  for (const std::string& key : {base, base + ".html", base + "/index.html"}) {
    if (const BundleFile* file = bundle.find(key)) return file;
  }
  return nullptr;
}

const BundleFile* resolve(const Bundle& bundle, std::string_view path) {
  const BundleFile* file = find_named(bundle, path);
  return file != nullptr ? file : bundle.find("/index.html");
}

AppProtocol::AppProtocol(Bundle bundle, const std::string& policy, std::string app_origin)
    : bundle_(bundle), origin_(std::move(app_origin)) {
  if (policy.empty()) return;
  for (const BundleFile& file : bundle_.files()) {
    if (!file.path.ends_with(".html")) continue;
    const std::array lists{bundle_.script_hashes(), bundle_.page_hashes(file.path)};
    page_policies_.emplace(file.path, complete_policy(policy, lists));
  }
}

bool AppProtocol::names_file(std::string_view uri) const {
  return find_named(bundle_, request_path(uri, origin_)) != nullptr;
}

Response AppProtocol::answer(const Request& request) const {
  const std::string path = request_path(request.uri, origin_);
  const BundleFile* file = resolve(bundle_, path);
  // A missing file and a failed decompression both leave `body` empty and share the 500 answer
  // below.
  std::optional<Blob> body = file != nullptr ? brotli_decode(file->compressed, file->plain_size) : std::nullopt;

  Response response;
  if (!body) {
    // Only a bundle without "/index.html" (or a corrupt stream) gets here.
    response.status = 500;
    response.headers = {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", std::string(request.requester_origin)}};
    response.body = text_blob("asset not found: " + path);
    return response;
  }

  response.headers = {{"Content-Type", std::string(choose_mime(path, body->bytes()))},
                      {"Access-Control-Allow-Origin", std::string(request.requester_origin)}};
  // Looked up by the file found, not the path asked for: an unknown path that fell back to
  // "/index.html" gets that page's policy. The MIME type above goes by the requested path and the
  // bytes.
  if (auto policy = page_policies_.find(file->path); policy != page_policies_.end()) {
    response.headers.emplace_back("Content-Security-Policy", policy->second);
  }
  response.body = std::move(*body);
  return response;
}

}  // namespace nakhlora
