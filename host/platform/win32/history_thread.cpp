#include "platform/history_thread.hpp"

#include <windows.h>

namespace nakhlora {

namespace {

constexpr wchar_t answer_class[] = L"NakhloraHistoryAnswers";
constexpr UINT answer_message = WM_APP + 1;

// Each answer arrives as a message whose LPARAM owns the function to run.
LRESULT CALLBACK answer_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != answer_message) return DefWindowProcW(window, message, wparam, lparam);
  std::unique_ptr<std::function<void()>> answer(reinterpret_cast<std::function<void()>*>(lparam));
  (*answer)();
  return 0;
}

}  // namespace

// A message-only window of its own, which the answers are posted to.
struct HistoryThread::MainLoop {
  MainLoop() {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = answer_procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = answer_class;
    RegisterClassExW(&type);  // once per process; a second registration fails harmlessly
    window = CreateWindowExW(0, answer_class, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
  }
  ~MainLoop() { DestroyWindow(window); }
  HWND window;
};

HistoryThread::HistoryThread(std::string folder, std::string downloads) : main_loop_(std::make_unique<MainLoop>()) {
  HWND window = main_loop_->window;
  queue_ = std::make_unique<HistoryQueue>(
      std::move(folder), std::move(downloads),
      [window](std::function<void()> answer) {
        auto* owned = new std::function<void()>(std::move(answer));
        if (!PostMessageW(window, answer_message, 0, reinterpret_cast<LPARAM>(owned))) delete owned;
      },
      [] {
        MSG message;
        if (GetMessageW(&message, nullptr, 0, 0) > 0) {
          TranslateMessage(&message);
          DispatchMessageW(&message);
        }
      });
}

HistoryThread::~HistoryThread() { queue_.reset(); }  // drains, answering through the window

}  // namespace nakhlora
