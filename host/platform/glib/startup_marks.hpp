// Milestones of the program's start, for the start-up benchmark (scripts/bench-startup). They
// are GLib debug messages of the domain "nakhlora-startup": printed only when GLib's debug
// output is asked for that domain (G_MESSAGES_DEBUG), and otherwise dropped at once.
#pragma once

#include <glib.h>

namespace nakhlora {

// "<what><detail> at <microseconds on the monotonic clock>", which the benchmark sets against the
// moment it started the program.
inline void startup_mark(const char* what, const char* detail = "") {
  // Asked once: marks sit on the app protocol's path for the whole run, not only at start.
  static const bool wanted = !g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, "nakhlora-startup");
  if (!wanted) return;
  g_log("nakhlora-startup", G_LOG_LEVEL_DEBUG, "%s%s at %" G_GINT64_FORMAT, what, detail, g_get_monotonic_time());
}

}  // namespace nakhlora
