#include "platform/history_queue.hpp"

#include <cstdio>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace nakhlora {

namespace {

nlohmann::json failure(std::string message, std::string_view kind = "failed") {
  return {{"ok", false}, {"error", {{"kind", kind}, {"message", std::move(message)}}}};
}

// Runs `body`; an exception it lets out is reported and ends there.
template <class Body>
bool contained_work(const char* doing, Body body) {
  try {
    body();
    return true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "while %s: %s\n", doing, e.what());
  } catch (...) {
    std::fprintf(stderr, "while %s: an unknown error\n", doing);
  }
  return false;
}

}  // namespace

HistoryQueue::HistoryQueue(std::string folder, std::string downloads, Deliver deliver, Dispatch dispatch)
    : folder_(std::move(folder)), downloads_(std::move(downloads)), deliver_(std::move(deliver)), dispatch_(std::move(dispatch)), thread_([this] { loop(); }) {}

HistoryQueue::~HistoryQueue() { drain(); }

void HistoryQueue::answer(std::function<void(nlohmann::json)> done, nlohmann::json value) {
  auto shared = std::make_shared<std::pair<std::function<void(nlohmann::json)>, nlohmann::json>>(std::move(done),
                                                                                               std::move(value));
  deliver_([this, shared] {
    --unanswered_;
    contained_work("answering a history command", [&] { shared->first(std::move(shared->second)); });
  });
}

void HistoryQueue::run(std::function<nlohmann::json(HistoryStore&)> work, std::function<void(nlohmann::json)> done) {
  ++unanswered_;
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back({std::move(work), std::move(done)});
      wake_.notify_one();
      return;
    }
  }
  // After the end: answered from the main loop all the same, never from inside this call. Busy,
  // as the page's outbox reads it: the next run takes the operation again.
  answer(std::move(done), failure("the history is closed", "busy"));
}

void HistoryQueue::loop() {
#if defined(__linux__)
  // Named, so that the file's writes can be told apart from the rest of the program's (its
  // /proc/<pid>/task/<tid>/io, in make bench), and the thread found in a debugger or in top.
  pthread_setname_np(pthread_self(), "history");
#endif
  HistoryStore store(folder_);
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;  // stopping, and nothing is left to write
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    nlohmann::json value;
    if (!contained_work("history work", [&] { value = job.work(store); })) value = failure("the history work failed");
    answer(std::move(job.done), std::move(value));
  }
}

void HistoryQueue::drain() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  while (unanswered_ > 0) dispatch_();
}

}  // namespace nakhlora
