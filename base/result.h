// The one error convention outside the demo's core (which ends the run with
// its own fatal line): an operation that can fail gives a Result, either its
// value or the one line that says what went wrong, as the tools print it
// ("FILE: what is wrong").
#pragma once
#include <string>
#include <utility>

// What a failing operation returns: fail("orbit.fli: not a FLIC file").
struct Failure {
  std::string message;
};
inline Failure fail(std::string message) { return Failure{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}
  Result(Failure f) : error_(f.message.empty() ? std::string("failed") : std::move(f.message)) {}
  bool ok() const { return error_.empty(); }
  explicit operator bool() const { return ok(); }
  // The value; only meaningful when ok().
  T& value() { return value_; }
  const T& value() const { return value_; }
  T* operator->() { return &value_; }
  const T* operator->() const { return &value_; }
  // The line that says what went wrong; empty when ok().
  const std::string& error() const { return error_; }

 private:
  T value_{};
  std::string error_;
};

// A Result that carries no value: ok, or the line.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure f) : error_(f.message.empty() ? std::string("failed") : std::move(f.message)) {}
  bool ok() const { return error_.empty(); }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
};
using Status = Result<void>;
