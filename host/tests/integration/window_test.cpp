// The real program on a virtual display with a window manager.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines macros such as None that clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>

#include "tests/integration/process.hpp"

namespace nakhlora::testing {
namespace {

using namespace std::chrono_literals;

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};

std::vector<unsigned long> cardinal_property(Display* dpy, Window w, const char* name, Atom type = XA_CARDINAL) {
  Atom actual;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1 << 20, False, type, &actual, &format, &count,
                         &after, &data) == Success && data != nullptr) {
    if (format == 32) values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    XFree(data);
  }
  return values;
}

std::string utf8_property(Display* dpy, Window w, const char* name) {
  Atom actual;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = nullptr;
  std::string text;
  if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1024, False, XInternAtom(dpy, "UTF8_STRING", False),
                         &actual, &format, &count, &after, &data) == Success && data != nullptr) {
    text.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
  }
  return text;
}

struct Geometry {
  int x, y, width, height;
};

Geometry geometry(Display* dpy, Window w) {
  XWindowAttributes attributes;
  XGetWindowAttributes(dpy, w, &attributes);
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

// What a picture of a window shows: how many colours (counted up to 17) and the share of its
// pixels that are near white.
struct Picture {
  std::size_t colours = 0;
  double light = 0;
};

std::optional<Picture> picture_of(Display* dpy, Window w) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(dpy, w, &attributes) == 0 || attributes.map_state != IsViewable) return std::nullopt;
  XImage* image = XGetImage(dpy, w, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  std::set<unsigned long> colours;
  std::size_t light = 0, all = 0;
  for (int y = 0; y < attributes.height; y += 2) {
    for (int x = 0; x < attributes.width; x += 2) {
      unsigned long pixel = XGetPixel(image, x, y) & 0xffffff;
      if (colours.size() <= 16) colours.insert(pixel);
      ++all;
      if (((pixel >> 16) & 0xff) >= 0xd0 && ((pixel >> 8) & 0xff) >= 0xd0 && (pixel & 0xff) >= 0xd0) ++light;
    }
  }
  XDestroyImage(image);
  return Picture{colours.size(), static_cast<double>(light) / static_cast<double>(all)};
}

// The program's window, once the window manager lists it (the one with the product title), or 0.
Window find_app_window(Display* dpy) {
  for (int i = 0; i < 600; ++i) {
    for (unsigned long w : cardinal_property(dpy, DefaultRootWindow(dpy), "_NET_CLIENT_LIST", XA_WINDOW)) {
      if (utf8_property(dpy, w, "_NET_WM_NAME") == "Nakhlora AI") return w;
    }
    std::this_thread::sleep_for(50ms);
  }
  return 0;
}

// Waits until `done` holds, for 30 s at most; whether it did.
bool wait_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

class AppWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = std::make_unique<VirtualDisplay>(1600, 1000);
    // A private session bus, so nothing the desktop services start outlives the test.
    app_ = std::make_unique<Process>(std::vector<std::string>{"dbus-run-session", "--", NAKHLORA_APP},
                                     std::vector<std::string>{"DISPLAY=" + display_->name(), "NO_AT_BRIDGE=1"});
    dpy_.reset(XOpenDisplay(display_->name().c_str()));
    ASSERT_NE(dpy_, nullptr);
    window_ = find_app_window(dpy_.get());
    ASSERT_NE(window_, 0u) << app_->standard_error();
  }

  void TearDown() override {
    dpy_.reset();
    app_.reset();
    display_.reset();
  }

  // Asks for a size as a client may, then waits until the window has one that `settled` takes (a
  // busy machine's window manager may answer late) or until 30 s have passed; returns the size
  // the window manager granted by then.
  Geometry resize(int width, int height, const std::function<bool(const Geometry&)>& settled) {
    XResizeWindow(dpy_.get(), window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(dpy_.get(), False);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    Geometry now = geometry(dpy_.get(), window_);
    while (!settled(now) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
      now = geometry(dpy_.get(), window_);
    }
    return now;
  }

  // Asks the window manager to close the window, as a click on a title bar's close box would.
  void close_through_window_manager() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(dpy_.get(), "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // from a pager or taskbar: the user
    XSendEvent(dpy_.get(), DefaultRootWindow(dpy_.get()), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(dpy_.get());
  }

  std::unique_ptr<VirtualDisplay> display_;
  std::unique_ptr<Process> app_;
  std::unique_ptr<Display, DisplayCloser> dpy_;
  Window window_ = 0;
};

TEST_F(AppWindow, OpensCentredFramelessAndTitled) {
  Geometry g = geometry(dpy_.get(), window_);
  EXPECT_EQ(g.width, 1280);
  EXPECT_EQ(g.height, 800);
  EXPECT_EQ(g.x, (1600 - 1280) / 2);
  EXPECT_EQ(g.y, (1000 - 800) / 2);
  // No frame: the window manager draws nothing around it.
  EXPECT_EQ(cardinal_property(dpy_.get(), window_, "_NET_FRAME_EXTENTS"), (std::vector<unsigned long>{0, 0, 0, 0}));
  auto icon = cardinal_property(dpy_.get(), window_, "_NET_WM_ICON");
  ASSERT_GE(icon.size(), 2u);
  EXPECT_EQ(icon[0], 32u);
  EXPECT_EQ(icon[1], 32u);
}

TEST_F(AppWindow, RefusesSizesBelowTheMinimumButGrows) {
  XSizeHints hints{};
  long supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(dpy_.get(), window_, &hints, &supplied));
  EXPECT_TRUE(hints.flags & PMinSize);
  EXPECT_EQ(hints.min_width, 900);
  EXPECT_EQ(hints.min_height, 600);

  // Too small a size is raised to the minimum.
  const Geometry opened = geometry(dpy_.get(), window_);
  Geometry small = resize(500, 400, [&](const Geometry& g) { return g.width != opened.width || g.height != opened.height; });
  EXPECT_GE(small.width, 900);
  EXPECT_GE(small.height, 600);

  Geometry large = resize(1500, 950, [](const Geometry& g) { return g.width == 1500 && g.height == 950; });
  EXPECT_EQ(large.width, 1500);
  EXPECT_EQ(large.height, 950);
}

// The web view needs a moment to start; meanwhile the window shows the pages' dark backdrop,
// never a white or light grey one.
TEST_F(AppWindow, ShowsTheDarkBackdropUntilThePagePaints) {
  std::optional<Picture> picture;
  int dark_pictures = 0;
  for (int i = 0; i < 3000 && !(picture && picture->colours > 16); ++i) {
    picture = picture_of(dpy_.get(), window_);
    if (picture && picture->colours <= 16) {
      EXPECT_LT(picture->light, 0.05) << "picture " << i << " of the window before the page painted";
      ++dark_pictures;
    }
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(picture && picture->colours > 16) << "the page never painted";
  EXPECT_GT(dark_pictures, 0) << "the page painted before the window could be looked at";
}

TEST_F(AppWindow, ClosingTheWindowEndsTheProgramWithStatusZero) {
  close_through_window_manager();
  EXPECT_EQ(app_->wait(20s), 0) << app_->standard_error();
}

// The user starts the program again while it runs, its window minimised: that window comes back
// with the input focus, and the second start ends with status 0 without a window of its own.
TEST(OneInstance, ASecondStartBringsTheFirstWindowForwardAndEnds) {
  VirtualDisplay display(1600, 1000);
  char folder[] = "/tmp/nakhlora-instance-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string go = std::string(folder) + "/go", status = std::string(folder) + "/second-status";
  ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
  // Both starts on one session bus: the first in the background, the second once the test says.
  Process both({"dbus-run-session", "--", "sh", "-c", "\"$0\" & read line < \"$1\"; \"$0\"; echo $? > \"$2\"; wait $!",
                NAKHLORA_APP, go, status},
               {"DISPLAY=" + display.name(), "NO_AT_BRIDGE=1", "XDG_DATA_HOME=" + std::string(folder) + "/data"});
  std::unique_ptr<Display, DisplayCloser> dpy(XOpenDisplay(display.name().c_str()));
  ASSERT_NE(dpy, nullptr);
  const Window window = find_app_window(dpy.get());
  ASSERT_NE(window, 0u) << both.standard_error();
  auto viewable = [&] {
    XWindowAttributes attributes;
    return XGetWindowAttributes(dpy.get(), window, &attributes) != 0 && attributes.map_state == IsViewable;
  };
  auto active = [&] {
    auto now = cardinal_property(dpy.get(), DefaultRootWindow(dpy.get()), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return !now.empty() && now[0] == window;
  };
  ASSERT_TRUE(wait_until(viewable));
  XIconifyWindow(dpy.get(), window, DefaultScreen(dpy.get()));
  XFlush(dpy.get());
  ASSERT_TRUE(wait_until([&] { return !viewable(); }));

  std::ofstream(go) << "start\n";
  ASSERT_TRUE(wait_until([&] { return std::ifstream(status).peek() != EOF; })) << both.standard_error();
  int second = -1;
  std::ifstream(status) >> second;
  EXPECT_EQ(second, 0) << both.standard_error();
  EXPECT_TRUE(wait_until(viewable)) << "the first window stayed minimised";
  EXPECT_TRUE(wait_until(active)) << "the first window did not take the focus";
  std::vector<unsigned long> ours;
  for (unsigned long w : cardinal_property(dpy.get(), DefaultRootWindow(dpy.get()), "_NET_CLIENT_LIST", XA_WINDOW)) {
    if (utf8_property(dpy.get(), w, "_NET_WM_NAME") == "Nakhlora AI") ours.push_back(w);
  }
  EXPECT_EQ(ours.size(), 1u);

  // The first runs on until its window is closed.
  EXPECT_FALSE(both.wait(0ms));
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(dpy.get(), "_NET_CLOSE_WINDOW", False);
  event.xclient.format = 32;
  event.xclient.data.l[1] = 2;
  XSendEvent(dpy.get(), DefaultRootWindow(dpy.get()), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(dpy.get());
  EXPECT_EQ(both.wait(30s), 0) << both.standard_error();
  std::filesystem::remove_all(folder);
}

TEST(AppStartup, WithoutADisplayEndsWithStatus101AndOneLine) {
  Process app({NAKHLORA_APP}, {"DISPLAY=", "WAYLAND_DISPLAY="});
  EXPECT_EQ(app.wait(20s), 101);
  std::string err = app.standard_error();
  EXPECT_FALSE(err.empty());
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
}

TEST(AppStartup, TakesNoArguments) {
  Process app({NAKHLORA_APP, "--automation"}, {"DISPLAY="});
  EXPECT_NE(app.wait(20s), 0);
}

}  // namespace
}  // namespace nakhlora::testing
