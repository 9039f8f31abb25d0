/*
 * Passes work to a single thread through a locked queue and brings each result back as a source on
 * the owner's main context. The count of unanswered work rises in run() and falls just before each
 * callback, both on the owner's thread, so it needs no lock. drain() relies on it to know when the
 * last answer is out.
 */
#include "platform/glib/history_thread.hpp"

#include "platform/glib/contained.hpp"

namespace nakhlora {

namespace {

struct Answer {
  std::function<void(nlohmann::json)> done;
  nlohmann::json value;
  std::size_t* unanswered;
};

// Hands `answer` to the owner's main loop.
void answer_on(GMainContext* context, Answer* answer) {
  GSource* source = g_idle_source_new();
  // Idle sources start at a lower priority, where busier sources could hold an answer back.
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) {
        auto* a = static_cast<Answer*>(data);
        // Counted before the callback runs, so that one that throws cannot leave drain() waiting.
        --*a->unanswered;
        contained("answering a history command", [a] { a->done(std::move(a->value)); });
        return G_SOURCE_REMOVE;
      },
      answer, [](gpointer data) { delete static_cast<Answer*>(data); });
  g_source_attach(source, context);
  g_source_unref(source);
}

nlohmann::json failure(std::string message) {
  return {{"ok", false}, {"error", {{"kind", "failed"}, {"message", std::move(message)}}}};
}

}  // namespace

HistoryThread::HistoryThread(std::string folder)
    : folder_(std::move(folder)), context_(g_main_context_ref_thread_default()), thread_([this] { loop(); }) {}

HistoryThread::~HistoryThread() {
  drain();
  g_main_context_unref(context_);
}

void HistoryThread::run(std::function<nlohmann::json(HistoryStore&)> work, std::function<void(nlohmann::json)> done) {
  ++unanswered_;
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      queue_.push_back({std::move(work), std::move(done)});
      wake_.notify_one();
      return;
    }
  }
  // After the end: answered from the main loop all the same, never from inside this call.
  answer_on(context_, new Answer{std::move(done), failure("the history is closed"), &unanswered_});
}

void HistoryThread::loop() {
  HistoryStore store(folder_);
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Work still queued when stopping_ is set is done first, since this returns on an empty
      // queue only.
      if (queue_.empty()) return;  // stopping, and nothing is left to write
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    nlohmann::json value;
    // Work that throws is still answered, with an error, so each job handed over gives one answer.
    if (!contained("history work", [&] { value = job.work(store); })) value = failure("the history work failed");
    answer_on(context_, new Answer{std::move(job.done), std::move(value), &unanswered_});
  }
}

void HistoryThread::drain() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  // A second drain, such as the destructor's after an explicit one, finds the thread already
  // joined.
  if (thread_.joinable()) thread_.join();
  while (unanswered_ > 0) g_main_context_iteration(context_, TRUE);
}

}  // namespace nakhlora
