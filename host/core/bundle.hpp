// The content bundle: the built pages compiled into the program, each file one Brotli stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace nakhlora {

struct BundleFile {
  std::string_view path;                     // "/index.html": one leading slash, case-sensitive
  std::span<const std::uint8_t> compressed;  // one Brotli stream; identical files share one
  std::size_t plain_size;                    // size after decoding, known when the bundle is built
};

enum class HashKind { script, style };

// A policy hash source, already in its quoted form: 'sha256-<standard Base64>'.
struct HashSource {
  std::string_view value;
  HashKind kind;
};

struct PageHashes {
  std::string_view page;               // an HTML page's path
  std::span<const HashSource> inline_hashes;  // its inline scripts, in document order
};

// The three constant tables the build generates. Files and pages are sorted by path.
struct BundleTables {
  std::span<const BundleFile> files;
  std::span<const HashSource> script_hashes;  // every script file of the bundle, in path order
  std::span<const PageHashes> pages;
};

// Plain bytes of one file, decoded for one caller.
class Blob {
 public:
  Blob() = default;
  Blob(std::unique_ptr<std::uint8_t[]> data, std::size_t size) : data_(std::move(data)), size_(size) {}
  std::span<const std::uint8_t> bytes() const { return {data_.get(), size_}; }
  std::string_view text() const { return {reinterpret_cast<const char*>(data_.get()), size_}; }
  std::size_t size() const { return size_; }
  // Hands the buffer over, e.g. to a GBytes that frees it with delete[].
  std::uint8_t* release() { size_ = 0; return data_.release(); }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t size_ = 0;
};

// Decodes one Brotli stream whose plain size is known. Nothing when the stream is corrupt or
// does not decode to exactly that size.
std::optional<Blob> brotli_decode(std::span<const std::uint8_t> compressed, std::size_t plain_size);

class Bundle {
 public:
  explicit Bundle(BundleTables tables) : tables_(tables) {}

  const BundleFile* find(std::string_view path) const;
  bool contains(std::string_view path) const { return find(path) != nullptr; }
  // Decodes on every call; the bundle caches nothing.
  std::optional<Blob> read(std::string_view path) const;

  std::span<const HashSource> script_hashes() const { return tables_.script_hashes; }
  // The inline-script hashes of an HTML page; empty for anything else.
  std::span<const HashSource> page_hashes(std::string_view path) const;
  std::span<const BundleFile> files() const { return tables_.files; }

 private:
  BundleTables tables_;
};

}  // namespace nakhlora
