// Signal handlers whose data belongs to their connection: it is deleted when the handler is
// disconnected or its instance is disposed, and never before. A handler given a pointer to a
// caller's local instead runs on whatever is left there should its instance outlive the caller.
#pragma once

#include <glib-object.h>

namespace nakhlora {

// Connects `handler` to `signal` of `instance`; `data` is handed to it and owned by the connection.
template <class T>
gulong connect_owning(gpointer instance, const char* signal, GCallback handler, T* data) {
  return g_signal_connect_data(
      instance, signal, handler, data, [](gpointer owned, GClosure*) { delete static_cast<T*>(owned); },
      G_CONNECT_DEFAULT);
}

}  // namespace nakhlora
