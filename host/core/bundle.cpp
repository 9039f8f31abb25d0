/*
 * Finds bundled files and page hashes by binary search and decompresses a file into a new buffer
 * on each read. Both lookups rely on tables sorted by path in byte order; in an unsorted one an
 * existing entry could be missed.
 */
#include "core/bundle.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace nakhlora {

namespace {

template <typename Table, typename Key>
auto find_sorted(std::span<const Table> table, std::string_view wanted, Key key) -> const Table* {
  auto it = std::lower_bound(table.begin(), table.end(), wanted,
                             [&](const Table& entry, std::string_view w) { return key(entry) < w; });
  // lower_bound stops at the first entry not less than `wanted`: looking for "/b" among "/a" and
  // "/c" lands on "/c", so equality must still be checked.
  return it != table.end() && key(*it) == wanted ? &*it : nullptr;
}

}  // namespace

std::optional<Blob> brotli_decode(std::span<const std::uint8_t> compressed, std::size_t plain_size) {
  auto data = std::make_unique_for_overwrite<std::uint8_t[]>(plain_size);
  // Goes in as the buffer's capacity and comes out as the bytes written, which exposes a stream
  // that is too short.
  std::size_t decoded = plain_size;
  if (BrotliDecoderDecompress(compressed.size(), compressed.data(), &decoded, data.get()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      decoded != plain_size) {
    return std::nullopt;
  }
  return Blob(std::move(data), plain_size);
}

const BundleFile* Bundle::find(std::string_view path) const {
  return find_sorted(tables_.files, path, [](const BundleFile& f) { return f.path; });
}

std::optional<Blob> Bundle::read(std::string_view path) const {
  const BundleFile* file = find(path);
  if (file == nullptr) return std::nullopt;
  return brotli_decode(file->compressed, file->plain_size);
}

std::span<const HashSource> Bundle::page_hashes(std::string_view path) const {
  const PageHashes* page = find_sorted(tables_.pages, path, [](const PageHashes& p) { return p.page; });
  return page != nullptr ? page->inline_hashes : std::span<const HashSource>{};
}

}  // namespace nakhlora
