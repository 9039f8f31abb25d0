// Where the history commands send their work: the store, on the one thread that owns it. The
// platform implements it (a thread of its own in the program); the commands call it on the main
// thread only.
#pragma once

#include <functional>

#include <nlohmann/json.hpp>

#include "core/history_store.hpp"

namespace nakhlora {

class HistoryService {
 public:
  virtual ~HistoryService() = default;

  // The folder the file is in, for the pages to show.
  virtual const std::string& folder() const = 0;
  // Where an export of the history goes: the user's download folder (empty: none is known).
  virtual const std::string& downloads_folder() const = 0;

  // Runs `work` with the store on the store's thread, in the order given, then `done` with its
  // answer on the main loop. `done` runs exactly once, never from inside this call.
  virtual void run(std::function<nlohmann::json(HistoryStore&)> work, std::function<void(nlohmann::json)> done) = 0;
};

}  // namespace nakhlora
