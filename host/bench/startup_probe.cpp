// startup-probe: starts a program and times its start as a user sees it, by watching its window
// on the X display, the same way whichever program it is:
//
//   startup-probe [--output FILE] [--pictures PREFIX] -- program [argument...]
//
// The program's standard output and error go to FILE (or nowhere). With --pictures, the first
// picture of the window once it is on the screen goes to PREFIX-first.ppm and the one that counted
// as the card painted to PREFIX-card.ppm, to be looked at. The probe prints one line:
//   start_us=   the moment before the program is executed, in microseconds on the monotonic
//               clock (the one GLib's g_get_monotonic_time() reads)
// and figures in milliseconds from that moment:
//   mapped=     the program's main window is on the screen
//   painted=    the window shows more than one flat colour
//   card=       the middle of the window (40 % by 40 %) shows more than 16 colours: the sign-in
//               card, which every program here draws in the middle of an otherwise plain backdrop
//   settled=    the window holds still (three pictures in a row, 0.1 s apart)
// then size=, the window's inner width x height in pixels,
// and, once the memory of the program and every process it started has stopped growing,
//   pss_kib= rss_kib= processes=
// and light_frames=, how many pictures of the window before the card were mostly white: a white
// flash while the page loads.
//
// It is notified of every change on the screen (the X Damage extension), so it looks only when
// something was drawn and costs the program under test next to nothing while nothing is.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "startup-probe: %s\n", why.c_str());
  std::exit(1);
}

// ---------------------------------------------------------------------------------------------
// Processes: the program and everything it starts. The probe adopts orphans (a subreaper), so a
// process whose parent exits stays in the tree and is ended with the rest.

std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> found;
  std::ifstream tasks("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = 0;
  while (tasks >> child) found.push_back(child);
  return found;
}

std::vector<pid_t> descendants() {
  std::vector<pid_t> all;
  std::function<void(pid_t)> walk = [&](pid_t pid) {
    for (pid_t child : children_of(pid)) {
      all.push_back(child);
      walk(child);
    }
  };
  walk(getpid());
  return all;
}

long field_kib(const std::string& file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name, 0) == 0) return std::stol(line.substr(name.size()));
  }
  return 0;
}

struct Memory {
  long pss_kib = 0;
  long rss_kib = 0;
  std::size_t processes = 0;
};

Memory memory() {
  Memory total;
  for (pid_t pid : descendants()) {
    std::string proc = "/proc/" + std::to_string(pid);
    total.pss_kib += field_kib(proc + "/smaps_rollup", "Pss:");
    total.rss_kib += field_kib(proc + "/status", "VmRSS:");
    ++total.processes;
  }
  return total;
}

void end_all() {
  for (int signal : {SIGTERM, SIGKILL}) {
    for (int i = 0; i < 50; ++i) {
      auto alive = descendants();
      while (waitpid(-1, nullptr, WNOHANG) > 0) {
      }
      if (alive.empty()) return;
      if (i == 0) {
        for (pid_t pid : alive) kill(pid, signal);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// The window.

struct Area {
  int x = 0, y = 0, width = 0, height = 0;
};

bool has_wm_state(Display* display, Window window) {
  static Atom wm_state = XInternAtom(display, "WM_STATE", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(display, window, wm_state, 0, 0, False, AnyPropertyType, &type, &format, &count, &after, &data);
  if (data != nullptr) XFree(data);
  return type != None;
}

// The program's own window inside the frame the window manager put around it.
std::optional<Window> client_in(Display* display, Window frame) {
  if (has_wm_state(display, frame)) return frame;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, frame, &root, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) found = client_in(display, children[i]);
  if (children != nullptr) XFree(children);
  return found;
}

std::optional<Area> area_of(Display* display, Window window) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) {
    return std::nullopt;
  }
  Window child = 0;
  Area area{0, 0, attributes.width, attributes.height};
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &area.x, &area.y, &child);
  // Only what is on the screen can be read.
  const int screen_width = DisplayWidth(display, DefaultScreen(display));
  const int screen_height = DisplayHeight(display, DefaultScreen(display));
  if (area.x < 0) area.width += area.x, area.x = 0;
  if (area.y < 0) area.height += area.y, area.y = 0;
  area.width = std::min(area.width, screen_width - area.x);
  area.height = std::min(area.height, screen_height - area.y);
  if (area.width <= 0 || area.height <= 0) return std::nullopt;
  return area;
}

// One picture of part of the screen.
class Picture {
 public:
  Picture(Display* display, Area area)
      : image_(XGetImage(display, DefaultRootWindow(display), area.x, area.y, static_cast<unsigned>(area.width),
                         static_cast<unsigned>(area.height), AllPlanes, ZPixmap)),
        area_(area) {}
  ~Picture() {
    if (image_ != nullptr) XDestroyImage(image_);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  bool valid() const { return image_ != nullptr; }

  // Distinct colours in the middle `fraction` of the picture, counting no further than `limit`.
  std::size_t colours(double fraction, std::size_t limit) const {
    std::unordered_set<unsigned long> seen;
    each(fraction, [&](unsigned long pixel) {
      seen.insert(pixel);
      return seen.size() <= limit;
    });
    return seen.size();
  }

  // The share of pixels that are near white.
  double light_share() const {
    std::size_t light = 0, all = 0;
    each(1.0, [&](unsigned long pixel) {
      ++all;
      if (((pixel >> 16) & 0xff) >= 0xd0 && ((pixel >> 8) & 0xff) >= 0xd0 && (pixel & 0xff) >= 0xd0) ++light;
      return true;
    });
    return all == 0 ? 0 : static_cast<double>(light) / static_cast<double>(all);
  }

  // As a binary PPM image.
  void save(const char* path) const {
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) return;
    std::fprintf(file, "P6\n%d %d\n255\n", area_.width, area_.height);
    for (int y = 0; y < area_.height; ++y) {
      for (int x = 0; x < area_.width; ++x) {
        unsigned long pixel = XGetPixel(image_, x, y);
        const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16), static_cast<unsigned char>(pixel >> 8),
                                      static_cast<unsigned char>(pixel)};
        std::fwrite(rgb, 1, 3, file);
      }
    }
    std::fclose(file);
  }

  std::uint64_t fingerprint() const {
    std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
    each(1.0, [&](unsigned long pixel) {
      hash = (hash ^ pixel) * 1099511628211ull;
      return true;
    });
    return hash;
  }

 private:
  // Every other pixel of every other row: text is still caught, at a quarter of the work.
  template <class Visit>
  void each(double fraction, Visit visit) const {
    const int width = static_cast<int>(area_.width * fraction), height = static_cast<int>(area_.height * fraction);
    const int left = (area_.width - width) / 2, top = (area_.height - height) / 2;
    for (int y = top; y < top + height; y += 2) {
      for (int x = left; x < left + width; x += 2) {
        if (!visit(XGetPixel(image_, x, y) & 0xffffff)) return;
      }
    }
  }

  XImage* image_;
  Area area_;
};

struct Figures {
  std::optional<double> mapped, painted, card, settled;
  Area area;
  int light_frames = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const char* output = "/dev/null";
  std::string pictures;  // the prefix of the pictures' files; none without
  int first = 1;
  for (; first + 1 < argc && std::strcmp(argv[first], "--") != 0; first += 2) {
    if (std::strcmp(argv[first], "--output") == 0) {
      output = argv[first + 1];
    } else if (std::strcmp(argv[first], "--pictures") == 0) {
      pictures = argv[first + 1];
    } else {
      break;
    }
  }
  if (argc < first + 2 || std::strcmp(argv[first], "--") != 0) {
    fail("usage: startup-probe [--output FILE] [--pictures PREFIX] -- program [argument...]");
  }
  char** command = argv + first + 1;
  const int output_fd = open(output, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (output_fd < 0) fail(std::string("cannot write ") + output);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) fail("cannot open the display");
  // Windows come and go while the probe looks at them: a window gone meanwhile is no failure.
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  int damage_event = 0, damage_error = 0;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error)) fail("the display has no Damage extension");
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  // Damage on the root window reports drawing anywhere on the screen.
  XDamageCreate(display, root, XDamageReportNonEmpty);
  XSync(display, False);
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  const auto start = Clock::now();
  const auto start_us = std::chrono::duration_cast<std::chrono::microseconds>(start.time_since_epoch()).count();
  pid_t program = fork();
  if (program < 0) fail("cannot start the program");
  if (program == 0) {
    close(ConnectionNumber(display));
    dup2(output_fd, STDOUT_FILENO);
    dup2(output_fd, STDERR_FILENO);
    execvp(command[0], command);
    std::_Exit(127);
  }
  close(output_fd);

  Figures figures;
  std::set<Window> frames;  // top-level windows mapped since the start, in the order of their ids
  std::optional<Window> client;
  std::optional<std::uint64_t> previous;
  int same = 0;
  bool drawn = true;  // something may have been drawn since the last look
  auto last_look = Clock::now();
  const auto deadline = start + std::chrono::seconds(60);

  while (!figures.settled) {
    if (Clock::now() > deadline) {
      end_all();
      fail("the program's window did not settle within 60 s");
    }
    if (waitpid(program, nullptr, WNOHANG) == program) {
      end_all();
      fail(std::string(command[0]) + " ended before its window settled");
    }
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type == MapNotify && event.xmap.event == root) {
        frames.insert(event.xmap.window);
      } else if (event.type == damage_event + XDamageNotify) {
        XDamageSubtract(display, reinterpret_cast<XDamageNotifyEvent*>(&event)->damage, None, None);
        drawn = true;
      }
    }
    if (!client) {
      // The first large window of the program's: tooltips and splash bits do not count.
      for (Window frame : frames) {
        auto inner = client_in(display, frame);
        auto area = inner ? area_of(display, *inner) : std::nullopt;
        if (area && area->width >= 400 && area->height >= 300) {
          client = inner;
          figures.mapped = ms_since(start);
          drawn = true;
          break;
        }
      }
    }
    // While it loads, look whenever something was drawn; afterwards, every 0.1 s.
    const bool loading = !figures.card;
    const bool due = loading ? drawn : Clock::now() - last_look >= std::chrono::milliseconds(100);
    if (client && due) {
      drawn = false;
      last_look = Clock::now();
      const double at = ms_since(start);
      auto area = area_of(display, *client);
      Picture picture(display, area.value_or(Area{}));
      if (area && picture.valid()) {
        if (!pictures.empty() && figures.area.width == 0) picture.save((pictures + "-first.ppm").c_str());
        figures.area = *area;
        if (!figures.painted && picture.colours(1.0, 1) > 1) figures.painted = at;
        if (!figures.card && picture.light_share() > 0.5) ++figures.light_frames;
        if (figures.painted && !figures.card && picture.colours(0.4, 16) > 16) {
          figures.card = at;
          if (!pictures.empty()) picture.save((pictures + "-card.ppm").c_str());
        }
        if (figures.card) {
          auto fingerprint = picture.fingerprint();
          same = previous == fingerprint ? same + 1 : 1;
          previous = fingerprint;
          if (same >= 3) figures.settled = at;
        }
      }
    }
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, loading ? 10 : 20);
  }

  // Memory once it stops growing: a page warms what it needs next while it is idle.
  Memory settled = memory();
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Memory now = memory();
    const bool steady = now.pss_kib - settled.pss_kib < settled.pss_kib / 100;
    settled = now;
    if (steady) break;
  }
  end_all();

  std::printf(
      "start_us=%lld mapped=%.0f painted=%.0f card=%.0f settled=%.0f size=%dx%d pss_kib=%ld rss_kib=%ld processes=%zu "
      "light_frames=%d\n",
      static_cast<long long>(start_us), *figures.mapped, *figures.painted, *figures.card, *figures.settled,
      figures.area.width, figures.area.height, settled.pss_kib, settled.rss_kib, settled.processes,
      figures.light_frames);
  XCloseDisplay(display);
  return 0;
}
