// The system's words for a Windows error.
#pragma once

#include <windows.h>

#include <string>

namespace nakhlora::win32 {

// The system's text for an HRESULT, with its number.
std::string error_text(HRESULT result);

}  // namespace nakhlora::win32
