// The program's start-up and run sequence.
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/context.hpp"
#include "platform/startup_marks.hpp"
#include "platform/host.hpp"

using namespace nakhlora;

namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

[[noreturn]] void fail(const char* what, const char* detail) {
  std::fprintf(stderr, "%s: %s\n", what, detail);
  std::exit(101);
}

// The context's generated function builds hundreds of records inline, so it runs on a thread
// of its own with a generous stack, and only once.
std::optional<AppContext> build_context() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, context_stack_size);
  struct Work {
    std::optional<AppContext> context;
  } work;
  pthread_t thread;
  int error = pthread_create(
      &thread, &attributes,
      [](void* data) -> void* {
        // Whatever goes wrong stays on this thread; no context is the failure.
        try {
          static_cast<Work*>(data)->context = make_context(generated::tables());
        } catch (...) {
        }
        return nullptr;
      },
      &work);
  pthread_attr_destroy(&attributes);
  if (error != 0) fail("unable to create thread with 8MiB stack", std::strerror(error));
  pthread_join(thread, nullptr);
  return std::move(work.context);
}

}  // namespace

int main(int argc, char** argv) {
  startup_mark("main");
  RunOptions options;
#ifdef NAKHLORA_AUTOMATION
  options.automation = argc == 2 && std::strcmp(argv[1], "--automation") == 0;
#else
  (void)argv;
#endif
  if (argc > 1 && !options.automation) {
    std::fprintf(stderr, "this program takes no arguments\n");
    return 2;
  }

  HostBuilder builder;
  builder.plugin(Plugin::notification).plugin(Plugin::link_opener);

  std::optional<AppContext> context = build_context();
  if (!context) fail("start-up failed", "creating the generated context failed");
  startup_mark("context built");

  if (auto error = run_host(builder, *context, options)) fail("error while running application", error->c_str());
  return 0;
}
