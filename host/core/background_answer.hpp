// Answering app-protocol requests off the calling thread: decoding a large file must not stall
// the event loop that asked.
#pragma once

#include <glib.h>

#include <functional>
#include <string>

#include "core/protocol.hpp"

namespace nakhlora {

// Answers `request` on a worker thread and calls `done` with the response back in the calling
// thread's GLib main context. `protocol` must outlive the call.
void answer_in_background(const AppProtocol& protocol, std::string uri, std::string requester_origin,
                          std::function<void(Response)> done);

// Moves a decoded body into GBytes without copying it.
GBytes* take_bytes(Blob&& body);

}  // namespace nakhlora
