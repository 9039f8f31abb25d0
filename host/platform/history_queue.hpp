// The history's store on a thread of its own, so that no database work runs on the main loop.
// Work runs in the order it was handed over; each answer goes back through the platform's main
// loop (platform/history_thread.hpp).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "core/history_service.hpp"

namespace nakhlora {

class HistoryQueue final : public HistoryService {
 public:
  // Runs a function on the owner's main loop, later (from any thread).
  using Deliver = std::function<void(std::function<void()>)>;
  // Dispatches the owner's main loop once, waiting for an event if there is none.
  using Dispatch = std::function<void()>;

  HistoryQueue(std::string folder, std::string downloads, Deliver deliver, Dispatch dispatch);
  // Drains first.
  ~HistoryQueue() override;
  HistoryQueue(const HistoryQueue&) = delete;
  HistoryQueue& operator=(const HistoryQueue&) = delete;

  const std::string& folder() const override { return folder_; }
  const std::string& downloads_folder() const override { return downloads_; }
  void run(std::function<nlohmann::json(HistoryStore&)> work, std::function<void(nlohmann::json)> done) override;

  // Finishes the work handed over (a save that was asked for is written), then dispatches the
  // owner's main loop until every answer was delivered. Work handed over afterwards is answered
  // at once with an error.
  void drain();
  void dispatch_once() { dispatch_(); }

 private:
  struct Job {
    std::function<nlohmann::json(HistoryStore&)> work;
    std::function<void(nlohmann::json)> done;
  };
  void loop();
  void answer(std::function<void(nlohmann::json)> done, nlohmann::json value);

  std::string folder_;
  std::string downloads_;
  Deliver deliver_;
  Dispatch dispatch_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  bool stopping_ = false;
  std::size_t unanswered_ = 0;  // only touched on the owner's thread
  std::thread thread_;          // last: it starts once the rest is made
};

}  // namespace nakhlora
