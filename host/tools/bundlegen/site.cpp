/*
 * Walks a built site, loads its files into memory, and derives the hash sources that a content
 * security policy needs for script files and for inline scripts. Inline scripts are found by a
 * small forward scan over the HTML text rather than a full parser: it locates a start tag, skips
 * its attributes, and takes the text up to the closing tag. The resulting lists are ordered by
 * path, so the same input gives the same output whatever order the directory is read in.
 */
#include "tools/bundlegen/site.hpp"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace nakhlora::bundlegen {

namespace fs = std::filesystem;

namespace {

// ASCII needles match in any letter case; a start beyond the end is clamped and yields npos.
std::size_t find_nocase(std::string_view text, std::string_view needle, std::size_t from) {
  auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
                        needle.begin(), needle.end(), [](char a, char b) {
                          // The casts matter because passing a negative char, such as a UTF-8 byte
                          // where char is signed, to std::tolower is undefined.
                          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                        });
  return it == text.end() ? std::string_view::npos : static_cast<std::size_t>(it - text.begin());
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Parses the attributes of a start tag from just after its name. Returns the position after
// the closing ">" and whether a "src" attribute was seen.
std::pair<std::size_t, bool> scan_attributes(std::string_view html, std::size_t pos) {
  bool has_src = false;
  while (pos < html.size()) {
    while (pos < html.size() && (is_blank(html[pos]) || html[pos] == '/')) ++pos;
    if (pos >= html.size()) break;
    if (html[pos] == '>') return {pos + 1, has_src};
    std::size_t name_start = pos;
    while (pos < html.size() && !is_blank(html[pos]) && html[pos] != '=' && html[pos] != '>' && html[pos] != '/') ++pos;
    std::string name(html.substr(name_start, pos - name_start));
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "src") has_src = true;
    while (pos < html.size() && is_blank(html[pos])) ++pos;
    if (pos < html.size() && html[pos] == '=') {
      ++pos;
      while (pos < html.size() && is_blank(html[pos])) ++pos;
      if (pos < html.size() && (html[pos] == '"' || html[pos] == '\'')) {
        // A quoted value is skipped whole, so the ">" in src="a>b.js" does not end the tag.
        // Without a closing quote the rest of the text counts as the value.
        std::size_t close = html.find(html[pos], pos + 1);
        pos = close == std::string_view::npos ? html.size() : close + 1;
      } else {
        while (pos < html.size() && !is_blank(html[pos]) && html[pos] != '>') ++pos;
      }
    }
  }
  // The text ended inside the tag, so the caller sees an empty body.
  return {html.size(), has_src};
}

}  // namespace

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  // An empty file sets the failbit on content here, but the result is still an empty string, not
  // nullopt.
  content << in.rdbuf();
  return std::move(content).str();
}

std::string hash_source(std::string_view bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  // Passes the buffer size in and receives the digest length, 32 bytes for SHA-256.
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* base64 = g_base64_encode(digest, length);
  std::string source = std::string("'sha256-") + base64 + "'";
  g_free(base64);
  return source;
}

// The returned views point into html, which must outlive them. For "<script>x</script>", the name
// ends at 7, the body starts at 8 and the closing tag at 9, giving "x".
std::vector<std::string_view> inline_scripts(std::string_view html) {
  std::vector<std::string_view> scripts;
  std::size_t pos = 0;
  while ((pos = find_nocase(html, "<script", pos)) != std::string_view::npos) {
    std::size_t after_name = pos + 7;
    // "<scripts" or "<script-x" are other elements.
    if (after_name < html.size() && !is_blank(html[after_name]) && html[after_name] != '>' && html[after_name] != '/') {
      pos = after_name;
      continue;
    }
    auto [body_start, has_src] = scan_attributes(html, after_name);
    std::size_t body_end = find_nocase(html, "</script", body_start);
    // An unclosed script runs to the end of the text.
    if (body_end == std::string_view::npos) body_end = html.size();
    if (!has_src) scripts.push_back(html.substr(body_start, body_end - body_start));
    // Resuming at "</script" cannot match the same element again, since the search wants "<script"
    // without a slash.
    pos = body_end;
  }
  return scripts;
}

std::optional<Site> read_site(const fs::path& root, std::vector<SiteFile> extra, std::string& error) {
  Site site;
  std::error_code ec;
  // A failed step ends the loop through ec, which is checked afterwards so that a partly read
  // folder is not returned as a complete site.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    auto content = read_file(it->path());
    if (!content) {
      error = "cannot read " + it->path().string();
      return std::nullopt;
    }
    site.files.push_back({"/" + it->path().lexically_relative(root).generic_string(), std::move(*content)});
  }
  if (ec) {
    error = "cannot read " + root.string() + ": " + ec.message();
    return std::nullopt;
  }
  // Extras join before the sort, so a clash with a site file is caught by the duplicate check,
  // which compares only neighbours and relies on that order.
  for (SiteFile& file : extra) site.files.push_back(std::move(file));
  std::sort(site.files.begin(), site.files.end(), [](const SiteFile& a, const SiteFile& b) { return a.path < b.path; });
  auto twice = std::adjacent_find(site.files.begin(), site.files.end(),
                                  [](const SiteFile& a, const SiteFile& b) { return a.path == b.path; });
  if (twice != site.files.end()) {
    error = "two files for " + twice->path;
    return std::nullopt;
  }

  for (const SiteFile& file : site.files) {
    if (file.path.ends_with(".js") || file.path.ends_with(".mjs")) site.script_hashes.push_back(hash_source(file.content));
    if (file.path.ends_with(".html")) {
      // Indexing creates the entry even when the page has no inline scripts, so every ".html" file
      // appears in pages.
      auto& hashes = site.pages[file.path];
      for (std::string_view script : inline_scripts(file.content)) hashes.push_back(hash_source(script));
    }
  }
  return site;
}

}  // namespace nakhlora::bundlegen
