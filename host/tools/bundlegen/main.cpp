// bundlegen: turns the built pages (plus the installer and the window icon) into the tables and
// blobs the host compiles in. Every file is one Brotli stream, at quality 11 where that pays;
// identical contents are stored once. Blobs are linked with .incbin, so the compiler never sees
// their bytes.
//
//   bundlegen --site DIR --out DIR [--installer FILE] [--window-icon FILE]
#include <brotli/encode.h>
#include <glib.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "core/config.hpp"
#include "core/context.hpp"
#include "tools/bundlegen/site.hpp"

namespace fs = std::filesystem;
using namespace nakhlora;
using namespace nakhlora::bundlegen;

namespace {

struct Options {
  fs::path site, out, installer, window_icon;
};

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string_view flag = argv[i];
    fs::path value = argv[i + 1];
    if (flag == "--site") options.site = value;
    else if (flag == "--out") options.out = value;
    else if (flag == "--installer") options.installer = value;
    else if (flag == "--window-icon") options.window_icon = value;
    else return std::nullopt;
  }
  if (argc % 2 == 0 || options.site.empty() || options.out.empty()) return std::nullopt;
  return options;
}

// Writes only when the content differs, so unchanged outputs keep their time stamps and the
// build does not recompile or relink for nothing.
bool write_if_changed(const fs::path& path, std::string_view content) {
  if (auto old = read_file(path); old && *old == content) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(out);
}

std::string sha256_hex(std::string_view bytes) {
  gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out(hex);
  g_free(hex);
  return out;
}

std::optional<std::string> brotli_encode(std::string_view plain, int quality) {
  std::string encoded(BrotliEncoderMaxCompressedSize(plain.size()), '\0');
  std::size_t size = encoded.size();
  if (!BrotliEncoderCompress(quality, BROTLI_MAX_WINDOW_BITS, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                             reinterpret_cast<std::uint8_t*>(encoded.data()))) {
    return std::nullopt;
  }
  encoded.resize(size);
  return encoded;
}

// Contents that are compressed already (the installer, pictures) gain next to nothing at quality
// 11, which takes a thousand times longer on them than quality 5 (the installer: 5.8 s against
// 0.03 s, for 0.2 % of its size). A content that quality 5 shrinks by less than a tenth keeps
// that stream; the others, the pages' text, are compressed at the highest quality.
std::optional<std::string> compress(std::string_view plain) {
  auto quick = brotli_encode(plain, 5);
  if (!quick || quick->size() * 10 > plain.size() * 9) return quick;
  return brotli_encode(plain, BROTLI_MAX_QUALITY);
}

// A C++ string literal holding exactly `text`.
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out += static_cast<char>(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    }
  }
  return out + "\"";
}

std::string assembler_string(const fs::path& path) {
  std::string out = "\"";
  for (char c : fs::absolute(path).string()) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

struct StoredBlob {
  std::string symbol;
  fs::path file;
  std::size_t size;
};

// Compresses each distinct content once, in parallel, into a cache keyed by the content's
// digest, so a rebuild only compresses what changed.
std::optional<std::vector<std::size_t>> store_blobs(const Site& site, const fs::path& blob_dir, std::vector<StoredBlob>& blobs) {
  std::map<std::string, std::size_t> by_digest;
  std::vector<std::size_t> blob_of_file;
  std::vector<const SiteFile*> to_compress;
  for (const SiteFile& file : site.files) {
    std::string digest = sha256_hex(file.content);
    auto [it, added] = by_digest.try_emplace(digest, blobs.size());
    if (added) {
      blobs.push_back({"nakhlora_blob_" + std::to_string(blobs.size()), blob_dir / (digest + ".br"), 0});
      to_compress.push_back(&file);
    }
    blob_of_file.push_back(it->second);
  }

  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    for (std::size_t i; (i = next++) < to_compress.size();) {
      StoredBlob& blob = blobs[i];
      std::error_code ec;
      if (fs::exists(blob.file, ec)) {
        blob.size = fs::file_size(blob.file, ec);
        if (!ec) continue;
      }
      auto encoded = compress(to_compress[i]->content);
      fs::path partial = blob.file;
      partial += ".part";
      if (!encoded || !write_if_changed(partial, *encoded) || (fs::rename(partial, blob.file, ec), ec)) {
        failed = true;
        continue;
      }
      blob.size = encoded->size();
    }
  };
  std::vector<std::jthread> workers;
  for (unsigned n = std::max(1u, std::thread::hardware_concurrency()); n > 0; --n) workers.emplace_back(work);
  workers.clear();
  if (failed) return std::nullopt;
  // Drop cached blobs of contents the site no longer has.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(blob_dir, ec)) {
    if (!by_digest.contains(entry.path().stem().string())) fs::remove(entry.path(), ec);
  }
  return blob_of_file;
}

// Assembled for ELF (Linux) or PE (the Windows build): the preprocessor picks each one's section
// and symbol directives.
std::string assembly(const std::vector<StoredBlob>& blobs, const fs::path& window_icon) {
  std::string s =
      "#ifdef __ELF__\n"
      "#define OBJECT(symbol) .type symbol, @object\n"
      "#define SIZE(symbol) .size symbol, .-symbol\n"
      "\t.section .rodata.nakhlora_bundle,\"a\",@progbits\n"
      "#else\n"
      "#define OBJECT(symbol)\n"
      "#define SIZE(symbol)\n"
      "\t.section .rdata,\"dr\"\n"
      "#endif\n";
  auto emit = [&](const std::string& symbol, const fs::path& file, int align) {
    s += "\t.global " + symbol + "\n\tOBJECT(" + symbol + ")\n\t.balign " + std::to_string(align) + "\n";
    s += symbol + ":\n\t.incbin " + assembler_string(file) + "\n\tSIZE(" + symbol + ")\n";
  };
  for (const StoredBlob& blob : blobs) emit(blob.symbol, blob.file, 16);
  if (!window_icon.empty()) emit("nakhlora_window_icon", window_icon, 4);
  s += "#ifdef __ELF__\n\t.section .note.GNU-stack,\"\",@progbits\n#endif\n";
  return s;
}

std::string tables(const Site& site, const std::vector<StoredBlob>& blobs, const std::vector<std::size_t>& blob_of_file,
                   bool has_icon) {
  std::string s = "// Generated by bundlegen. Do not edit.\n#include \"core/context.hpp\"\n\nextern \"C\" {\n";
  for (const StoredBlob& blob : blobs) s += "extern const std::uint8_t " + blob.symbol + "[];\n";
  if (has_icon) s += "extern const std::uint8_t nakhlora_window_icon[];\n";
  s += "}\n\nnamespace nakhlora::generated {\nnamespace {\n\n";

  auto hash_array = [&](const std::string& name, const std::vector<std::string>& hashes) {
    if (hashes.empty()) return false;
    s += "constexpr HashSource " + name + "[] = {\n";
    for (const std::string& h : hashes) s += "    {" + literal(h) + ", HashKind::script},\n";
    s += "};\n";
    return true;
  };
  bool any_scripts = hash_array("script_hashes", site.script_hashes);
  std::vector<std::string> page_entries;
  for (const auto& [page, hashes] : site.pages) {
    std::string name = "page_" + std::to_string(page_entries.size());
    page_entries.push_back("    {" + literal(page) + ", " + (hash_array(name, hashes) ? name : "{}") + "},\n");
  }
  if (!page_entries.empty()) {
    s += "constexpr PageHashes pages[] = {\n";
    for (const std::string& e : page_entries) s += e;
    s += "};\n";
  }
  s += "\nconstexpr BundleFile files[] = {\n";
  for (std::size_t i = 0; i < site.files.size(); ++i) {
    const StoredBlob& blob = blobs[blob_of_file[i]];
    s += "    {" + literal(site.files[i].path) + ", {" + blob.symbol + ", " + std::to_string(blob.size) + "}, " +
         std::to_string(site.files[i].content.size()) + "},\n";
  }
  s += "};\n\n}  // namespace\n\nGeneratedTables tables() {\n  return {{files, ";
  s += any_scripts ? "script_hashes" : "{}";
  s += ", ";
  s += page_entries.empty() ? "{}" : "pages";
  s += "}, ";
  s += has_icon ? "{nakhlora_window_icon, " + std::to_string(window_icon_size * window_icon_size * 4) + "}" : "{}";
  s += "};\n}\n\n}  // namespace nakhlora::generated\n";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse_options(argc, argv);
  if (!options) {
    std::fprintf(stderr, "usage: bundlegen --site DIR --out DIR [--installer FILE] [--window-icon FILE]\n");
    return 2;
  }
  std::vector<SiteFile> extra;
  if (!options->installer.empty()) {
    auto bytes = read_file(options->installer);
    if (!bytes) {
      std::fprintf(stderr, "bundlegen: cannot read installer %s\n", options->installer.c_str());
      return 1;
    }
    AppConfig config = make_config();
    extra.push_back({"/" + std::string(config.product_name) + "_" + std::string(config.version) + "_x64-setup.exe",
                     std::move(*bytes)});
  }
  if (!options->window_icon.empty()) {
    std::error_code ec;
    if (fs::file_size(options->window_icon, ec) != window_icon_size * window_icon_size * 4 || ec) {
      std::fprintf(stderr, "bundlegen: %s is not a %dx%d RGBA image\n", options->window_icon.c_str(),
                   window_icon_size, window_icon_size);
      return 1;
    }
  }

  std::string error;
  auto site = read_site(options->site, std::move(extra), error);
  if (!site) {
    std::fprintf(stderr, "bundlegen: %s\n", error.c_str());
    return 1;
  }
  if (site->files.empty()) {
    std::fprintf(stderr, "bundlegen: %s holds no files\n", options->site.c_str());
    return 1;
  }

  fs::path blob_dir = options->out / "blobs";
  std::error_code ec;
  fs::create_directories(blob_dir, ec);
  std::vector<StoredBlob> blobs;
  auto blob_of_file = store_blobs(*site, blob_dir, blobs);
  if (ec || !blob_of_file) {
    std::fprintf(stderr, "bundlegen: cannot write blobs to %s\n", blob_dir.c_str());
    return 1;
  }
  if (!write_if_changed(options->out / "bundle_data.S", assembly(blobs, options->window_icon)) ||
      !write_if_changed(options->out / "bundle_tables.cpp",
                        tables(*site, blobs, *blob_of_file, !options->window_icon.empty()))) {
    std::fprintf(stderr, "bundlegen: cannot write to %s\n", options->out.c_str());
    return 1;
  }
  std::size_t plain = 0, stored = 0;
  for (const SiteFile& f : site->files) plain += f.content.size();
  for (const StoredBlob& b : blobs) stored += b.size;
  std::printf("bundlegen: %zu files, %zu distinct, %zu bytes stored for %zu plain\n", site->files.size(), blobs.size(),
              stored, plain);
  return 0;
}
