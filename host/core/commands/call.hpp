// One command being answered: its arguments, checked by name and type; its caller; and the one
// answer it may give.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/acl.hpp"
#include "core/host_services.hpp"
#include "core/reply.hpp"

namespace nakhlora::commands {

enum class ArgType { string, boolean, number, id, object, array };

class Call {
 public:
  Call(std::string command, const nlohmann::json& args, const CallerInfo& caller, Responder respond)
      : command_(std::move(command)), args_(args), caller_(caller), respond_(std::move(respond)) {}
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  // A handler that forgot to answer must not leave the page waiting forever.
  ~Call();

  const std::string& command() const { return command_; }
  const CallerInfo& caller() const { return caller_; }
  const nlohmann::json& args() const { return args_; }

  void resolve(nlohmann::json value = nullptr) { answer(Reply::resolved(std::move(value))); }
  void reject(std::string message) { answer(Reply::rejected(std::move(message))); }
  void reject_arg(std::string_view name, std::string_view problem);

  // For operations the host completes later: the answer, to be given exactly once.
  Responder take();

  // Argument readers. An absent or null argument reads as nothing; a present one of the wrong
  // type rejects the call and makes the reader return false. `shown` names it in the rejection.
  bool lookup(const nlohmann::json& in, std::string_view key, std::string_view shown, ArgType type,
              const nlohmann::json*& out);
  // The same for an argument that must be there: nothing when it is not (the call is rejected).
  const nlohmann::json* need(const nlohmann::json& in, std::string_view key, std::string_view shown, ArgType type);
  const nlohmann::json* need(std::string_view key, ArgType type) { return need(args_, key, key, type); }
  std::optional<std::string> need_string(std::string_view key);
  std::optional<std::uint64_t> need_id(std::string_view key);
  bool optional_string(std::string_view key, std::optional<std::string>& out);
  // Present and not null.
  bool has(std::string_view key) const;
  // Whether every member of `in` is one of `known` (the call's own arguments when `in` is
  // left out); the first other one rejects the call, named by `prefix` and its name. An unknown
  // argument is more likely a page's mistake than something to ignore.
  bool only_known(std::initializer_list<std::string_view> known) { return only_known(args_, "", known); }
  bool only_known(const nlohmann::json& in, std::string_view prefix, std::initializer_list<std::string_view> known);

 private:
  void answer(Reply reply);

  std::string command_;
  const nlohmann::json& args_;
  const CallerInfo& caller_;
  Responder respond_;
};

// Nothing as success; a host's failure text as the rejection.
Reply from_host_error(const HostError& error);

}  // namespace nakhlora::commands
