// What answering a request costs next to the Brotli decode it cannot avoid.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <glib.h>

#include <memory>
#include <string>

#include "core/context.hpp"
#include "core/protocol.hpp"

namespace nakhlora {
namespace {

// Built on first use and kept until exit, so the BundleFile pointers handed to the benchmarks stay
// valid. register_benchmarks() makes that first call, which keeps the build out of the timed
// loops.
const AppContext& context() {
  static const AppContext instance = make_context(generated::tables());
  return instance;
}

// The strict comparison keeps the first of equally large files; with no match the result is null,
// which register_benchmarks() skips.
const BundleFile* largest(std::string_view suffix) {
  const BundleFile* best = nullptr;
  for (const BundleFile& f : context().bundle.files()) {
    if (f.path.ends_with(suffix) && (best == nullptr || f.plain_size > best->plain_size)) best = &f;
  }
  return best;
}

void answer(benchmark::State& state, const BundleFile* file) {
  AppProtocol protocol(context().bundle, context().config.csp, "nakhlora://app");
  // Slashes stay as they are so the path keeps its segments, while FALSE has non-ASCII bytes
  // percent-encoded. The caller owns the returned string, hence the g_free below.
  gchar* escaped = g_uri_escape_string(std::string(file->path).c_str(), "/", FALSE);
  std::string uri = std::string("nakhlora://app") + escaped;
  g_free(escaped);
  for (auto _ : state) {
    Response r = protocol.answer({uri, "nakhlora://app"});
    benchmark::DoNotOptimize(r.body.bytes().data());
  }
  // Both benchmarks count plain bytes, so their throughput figures compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file->plain_size));
}

// The floor: one BrotliDecoderDecompress of the stored bytes into a buffer of the plain size.
void bare_decode(benchmark::State& state, const BundleFile* file) {
  for (auto _ : state) {
    // Left uninitialised, so no time goes into zeroing memory the decoder overwrites.
    auto out = std::make_unique_for_overwrite<std::uint8_t[]>(file->plain_size);
    // In and out parameter: capacity going in, bytes written coming out, so it is set afresh each
    // round.
    std::size_t size = file->plain_size;
    BrotliDecoderDecompress(file->compressed.size(), file->compressed.data(), &size, out.get());
    benchmark::DoNotOptimize(out.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file->plain_size));
}

void register_benchmarks() {
  const std::pair<const char*, const BundleFile*> files[] = {
      {"index.html", context().bundle.find("/index.html")},
      {"largest script", largest(".js")},
      {"installer", largest(".exe")},
  };
  for (auto [name, file] : files) {
    if (file == nullptr) continue;
    benchmark::RegisterBenchmark((std::string("answer/") + name).c_str(), answer, file);
    benchmark::RegisterBenchmark((std::string("bare_decode/") + name).c_str(), bare_decode, file);
  }
}

}  // namespace
}  // namespace nakhlora

int main(int argc, char** argv) {
  // Registration has to precede the run, which only covers benchmarks already registered.
  nakhlora::register_benchmarks();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
