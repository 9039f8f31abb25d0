// An in-memory bundle built from plain files, for tests of everything that reads a bundle.
#pragma once

#include <brotli/encode.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "core/bundle.hpp"

namespace nakhlora::testing {

// Builds a Bundle in memory; its entries are views into the strings and lists held here, so this
// object must outlive each Bundle taken from it.
class TestBundle {
 public:
  struct File {
    std::string path, content;
  };
  struct Page {
    std::string path;
    std::vector<std::string> hashes;
  };

  TestBundle(std::vector<File> files, std::vector<std::string> script_hashes = {}, std::vector<Page> pages = {}) {
    // Entries go in sorted by path, the order the real generator also produces, so callers may
    // pass files in any order.
    std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });
    for (File& f : files) {
      std::string& stored = strings_.emplace_back(BrotliEncoderMaxCompressedSize(f.content.size()) + 1, '\0');
      // Holds the buffer's capacity going into the encoder and the encoded length coming out.
      std::size_t size = stored.size();
      BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, f.content.size(),
                            reinterpret_cast<const std::uint8_t*>(f.content.data()), &size,
                            reinterpret_cast<std::uint8_t*>(stored.data()));
      // Cut to the encoded length before the view is taken, so pointer and size both describe the
      // final string.
      stored.resize(size);
      files_.push_back({intern(f.path), {reinterpret_cast<const std::uint8_t*>(stored.data()), size}, f.content.size()});
    }
    for (const std::string& h : script_hashes) scripts_.push_back({intern(h), HashKind::script});
    std::sort(pages.begin(), pages.end(), [](const Page& a, const Page& b) { return a.path < b.path; });
    for (const Page& p : pages) {
      // The list is filled before pages_ refers to it, because growing the vector afterwards could
      // move its elements.
      auto& list = page_lists_.emplace_back();
      for (const std::string& h : p.hashes) list.push_back({intern(h), HashKind::script});
      pages_.push_back({intern(p.path), list});
    }
  }

  Bundle bundle() const { return Bundle({files_, scripts_, pages_}); }

 private:
  // Copies the text into strings_ and returns a view of that copy, so the caller's string may die.
  std::string_view intern(const std::string& s) { return strings_.emplace_back(s); }

  std::list<std::string> strings_;  // stable addresses for the views below
  std::list<std::vector<HashSource>> page_lists_;
  std::vector<BundleFile> files_;
  std::vector<HashSource> scripts_;
  std::vector<PageHashes> pages_;
};

}  // namespace nakhlora::testing
