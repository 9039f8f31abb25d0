/*
 * Runs one protocol request as a worker job whose state two closures share: the first writes the
 * response into it, the second hands that response to the caller once the group reports how the
 * job ended. A separate helper passes a decoded body's buffer to GLib.
 */
#include "platform/glib/background_answer.hpp"

namespace nakhlora {

void answer_in_background(WorkerGroup& workers, std::shared_ptr<const AppProtocol> protocol, std::string uri,
                          std::string requester_origin, std::function<void(std::optional<Response>)> done) {
  struct Job {
    std::shared_ptr<const AppProtocol> protocol;
    std::string uri;
    std::string requester_origin;
    Response response;
  };
  auto job = std::make_shared<Job>(Job{std::move(protocol), std::move(uri), std::move(requester_origin), {}});
  workers.run([job](GCancellable*) { job->response = job->protocol->answer({job->uri, job->requester_origin}); },
              [job, done = std::move(done)](WorkerGroup::Outcome outcome) {
                // Any other outcome may leave the response as it was made, empty, so the caller
                // gets nullopt rather than a blank answer.
                if (outcome == WorkerGroup::Outcome::done) {
                  done(std::move(job->response));
                } else {
                  done(std::nullopt);
                }
              });
}

GBytes* take_bytes(Blob&& body) {
  const std::size_t size = body.size();
  // From here the array belongs to the GBytes, whose last unref deletes it.
  std::uint8_t* data = body.release();
  // GLib hands the free function its user data, not the bytes: both are the buffer.
  return g_bytes_new_with_free_func(data, size, [](gpointer buffer) { delete[] static_cast<std::uint8_t*>(buffer); },
                                    data);
}

}  // namespace nakhlora
