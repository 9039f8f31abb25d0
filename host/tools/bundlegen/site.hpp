// Reading a built site into bundle entries: file contents, script hashes and inline-script hashes.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nakhlora::bundlegen {

struct SiteFile {
  std::string path;     // bundle key: "/" + path relative to the site, forward slashes
  std::string content;  // plain bytes
};

struct Site {
  std::vector<SiteFile> files;                           // sorted by path
  std::vector<std::string> script_hashes;                // every script file, in path order
  std::map<std::string, std::vector<std::string>> pages;  // ".html" path -> inline-script hashes
};

// The whole content of a file, or nothing when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

// The policy's hash-source form of `bytes`: 'sha256-<standard Base64 of the SHA-256 digest>'.
std::string hash_source(std::string_view bytes);

// The contents of the script elements without a src attribute, in document order.
std::vector<std::string_view> inline_scripts(std::string_view html);

// Every regular file below `root`, plus `extra` files added under their own keys.
// Nothing when the folder cannot be read.
std::optional<Site> read_site(const std::filesystem::path& root, std::vector<SiteFile> extra, std::string& error);

}  // namespace nakhlora::bundlegen
