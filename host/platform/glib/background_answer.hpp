// Answering app-protocol requests off the calling thread: decoding a large file must not stall
// the event loop that asked.
#pragma once

#include <glib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/protocol.hpp"
#include "platform/glib/workers.hpp"

namespace nakhlora {

// Answers `uri` on one of `workers` and calls `done` back on the group's thread with the
// response, or with nothing when the group was cancelled first or answering failed. The
// request holds `protocol` until it is answered.
void answer_in_background(WorkerGroup& workers, std::shared_ptr<const AppProtocol> protocol, std::string uri,
                          std::string requester_origin, std::function<void(std::optional<Response>)> done);

// Moves a decoded body into GBytes without copying it.
GBytes* take_bytes(Blob&& body);

}  // namespace nakhlora
