// Whether the machine has a graphics device to draw with. Without one (a virtual display, a
// virtual machine without a virtual GPU, a remote session on a server), GL falls back to a
// software rasteriser, through which the web view's composited drawing costs several times the
// processor time of its own software drawing: the program then asks for the latter.
#pragma once

#include <string>

namespace nakhlora {

// True when `devices` (the system's /dev) holds a DRM device (dri/card* or dri/renderD*) or the
// NVIDIA driver's device node, through which GL can reach a GPU.
bool has_graphics_device(const std::string& devices = "/dev");

}  // namespace nakhlora
