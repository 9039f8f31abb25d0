/*
 * Reading arguments and answering share one rule: a Call holds its responder until the one answer
 * spends it. answer() and take() empty respond_, and a later answer finds it empty and does
 * nothing, so after a reader has rejected the call its handler has only to return. The typed
 * readers rest on lookup(), and hand back nothing or false once the call is rejected. The
 * destructor answers only when respond_ is still there.
 */
#include "core/commands/call.hpp"

#include <algorithm>
#include <memory>
#include <utility>

namespace nakhlora::commands {

namespace {

using nlohmann::json;

std::string_view expected_text(ArgType type) {
  switch (type) {
    case ArgType::string: return "expected a string";
    case ArgType::boolean: return "expected a boolean";
    case ArgType::number: return "expected a number";
    case ArgType::id: return "expected a non-negative integer";
    case ArgType::object: return "expected an object";
    case ArgType::array: return "expected an array";
  }
  return "unexpected type";
}

bool has_type(const json& value, ArgType type) {
  switch (type) {
    case ArgType::string: return value.is_string();
    case ArgType::boolean: return value.is_boolean();
    case ArgType::number: return value.is_number();
    case ArgType::id:
      // Non-negative integers count however the value stores them: a parsed 5 is unsigned, one
      // built from a C++ int is signed. -1 and 5.0 are both refused.
      return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
    case ArgType::object: return value.is_object();
    case ArgType::array: return value.is_array();
  }
  return false;
}

// Answers exactly once, whichever of the copies is called first.
Responder once(Responder respond) {
  // Copying a std::function copies what it captures, so the copies share one holder through this
  // pointer; with a plain capture each copy could answer.
  auto shared = std::make_shared<Responder>(std::move(respond));
  return [shared](Reply reply) {
    if (!*shared) return;
    // Emptied before the call, so a target that comes back here while it runs finds nothing left
    // to call.
    Responder target = std::move(*shared);
    *shared = nullptr;
    target(std::move(reply));
  };
}

}  // namespace

Call::~Call() {
  if (respond_) respond_(Reply::rejected("Command " + command_ + " gave no answer"));
}

void Call::reject_arg(std::string_view name, std::string_view problem) {
  reject("invalid args `" + std::string(name) + "` for command `" + command_ + "`: " + std::string(problem));
}

// From here the destructor keeps silent, so whoever holds the result must answer. Taken after an
// answer, it is a function that does nothing.
Responder Call::take() { return once(std::exchange(respond_, nullptr)); }

bool Call::lookup(const json& in, std::string_view key, std::string_view shown, ArgType type, const json*& out) {
  out = nullptr;
  auto it = in.find(key);
  // Absent and null succeed with `out` left null, so callers must test both the result and `out`.
  if (it == in.end() || it->is_null()) return true;
  if (!has_type(*it, type)) {
    reject_arg(shown, expected_text(type));
    return false;
  }
  out = &*it;
  return true;
}

const json* Call::need(const json& in, std::string_view key, std::string_view shown, ArgType type) {
  const json* value = nullptr;
  if (!lookup(in, key, shown, type, value)) return nullptr;
  if (value == nullptr) reject_arg(shown, "missing required argument");
  return value;
}

std::optional<std::string> Call::need_string(std::string_view key) {
  const json* value = need(key, ArgType::string);
  return value ? std::optional(value->get<std::string>()) : std::nullopt;
}

std::optional<std::uint64_t> Call::need_id(std::string_view key) {
  const json* value = need(key, ArgType::id);
  return value ? std::optional(value->get<std::uint64_t>()) : std::nullopt;
}

bool Call::optional_string(std::string_view key, std::optional<std::string>& out) {
  const json* value = nullptr;
  if (!lookup(args_, key, key, ArgType::string, value)) return false;
  out = value ? std::optional(value->get<std::string>()) : std::nullopt;
  return true;
}

bool Call::has(std::string_view key) const {
  auto it = args_.find(key);
  return it != args_.end() && !it->is_null();
}

bool Call::only_known(const json& in, std::string_view prefix, std::initializer_list<std::string_view> known) {
  for (const auto& [name, value] : in.items()) {
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      reject_arg(std::string(prefix) + name, "unknown argument");
      return false;
    }
  }
  return true;
}

void Call::answer(Reply reply) {
  if (!respond_) return;
  std::exchange(respond_, nullptr)(std::move(reply));
}

Reply from_host_error(const HostError& error) {
  return error ? Reply::rejected(*error) : Reply::resolved(nullptr);
}

}  // namespace nakhlora::commands
