// The content of a desktop toast: Windows' adaptive "ToastGeneric" template with a title line and
// an optional body line. Both come from the page, so they go in only as escaped text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nakhlora::win32 {

// UTF-8 XML. Characters XML 1.0 cannot carry (control characters other than tab and the line
// ends, malformed UTF-8) are left out or replaced, so that the document always loads.
std::string toast_xml(std::string_view title, const std::optional<std::string>& body);

}  // namespace nakhlora::win32
