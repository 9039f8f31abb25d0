// The boundary between this program's C++ and the C libraries that call back into it (GLib,
// GTK, WebKit, libsoup): an exception must not unwind through their frames.
#pragma once

#include <glib.h>

#include <exception>
#include <utility>

namespace nakhlora {

// Runs `body`. An exception it throws stops here: it is logged, naming `where`, and the result
// is false so that the caller can still answer whoever waits.
template <class Body>
bool contained(const char* where, Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
    return true;
  } catch (const std::exception& error) {
    g_warning("%s: %s", where, error.what());
  } catch (...) {
    g_warning("%s: unknown exception", where);
  }
  return false;
}

}  // namespace nakhlora
