// Milestones of the program's start, where the platform records them.
#pragma once

#ifdef _WIN32
#include "platform/win32/startup_marks.hpp"
#else
#include "platform/glib/startup_marks.hpp"
#endif
