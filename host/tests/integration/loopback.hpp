// Talking to the test servers the integration tests start on this machine's loopback address.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace nakhlora::testing {

// A TCP port on 127.0.0.1 that was free a moment ago.
int free_port();

// One request to http://127.0.0.1:`port``path`, with `body` as JSON unless it is null, answered
// synchronously on a session of its own: the answer's text, empty when nothing answered.
std::string loopback_request(int port, const char* method, const std::string& path,
                             const nlohmann::json& body = nullptr);

}  // namespace nakhlora::testing
