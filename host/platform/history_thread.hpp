// The history's thread (platform/history_queue.hpp) answering on the main loop of the thread that
// made it: GLib's main context (platform/glib/history_thread.cpp) or the Windows message loop
// (platform/win32/history_thread.cpp).
#pragma once

#include <memory>
#include <string>

#include "platform/history_queue.hpp"

namespace nakhlora {

class HistoryThread final : public HistoryService {
 public:
  // `downloads`: where exports go.
  explicit HistoryThread(std::string folder, std::string downloads = {});
  // Drains first.
  ~HistoryThread() override;
  HistoryThread(const HistoryThread&) = delete;
  HistoryThread& operator=(const HistoryThread&) = delete;

  const std::string& folder() const override { return queue_->folder(); }
  const std::string& downloads_folder() const override { return queue_->downloads_folder(); }
  void run(std::function<nlohmann::json(HistoryStore&)> work, std::function<void(nlohmann::json)> done) override {
    queue_->run(std::move(work), std::move(done));
  }
  // See HistoryQueue::drain.
  void drain() { queue_->drain(); }
  // Dispatches the main loop the answers come on, once, waiting for an event if there is none.
  void dispatch_once() { queue_->dispatch_once(); }

 private:
  struct MainLoop;  // the platform's way back to the owner's main loop
  std::unique_ptr<MainLoop> main_loop_;
  std::unique_ptr<HistoryQueue> queue_;  // after the main loop it answers on
};

}  // namespace nakhlora
