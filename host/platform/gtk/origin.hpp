// Origins of addresses, as the host compares them with the app protocol's origin.
#pragma once

#include <string>

namespace nakhlora::gtk {

// scheme://host[:port] of an address; for a blob: address the origin of the address inside it.
// Empty when the address has none (about:blank, data:, unparsable text).
std::string origin_of(const char* uri);

}  // namespace nakhlora::gtk
