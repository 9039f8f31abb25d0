// The history's store on a thread of its own, so that no database work runs on the main loop.
// Work runs in the order it was handed over; each answer comes back on the main context that was
// the thread default where this was made.
#pragma once

#include <glib.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "core/history_service.hpp"

namespace nakhlora {

class HistoryThread final : public HistoryService {
 public:
  explicit HistoryThread(std::string folder);
  // Drains first.
  ~HistoryThread() override;
  HistoryThread(const HistoryThread&) = delete;
  HistoryThread& operator=(const HistoryThread&) = delete;

  const std::string& folder() const override { return folder_; }
  void run(std::function<nlohmann::json(HistoryStore&)> work, std::function<void(nlohmann::json)> done) override;

  // Finishes the work handed over (a save that was asked for is written), then dispatches the
  // owner's main context until every answer was delivered. Work handed over afterwards is
  // answered at once with an error.
  void drain();

 private:
  struct Job {
    std::function<nlohmann::json(HistoryStore&)> work;
    std::function<void(nlohmann::json)> done;
  };
  void loop();

  std::string folder_;
  GMainContext* context_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::size_t unanswered_ = 0;  // only touched on the owner's thread
  std::thread thread_;          // last: it starts once the rest is made
};

}  // namespace nakhlora
