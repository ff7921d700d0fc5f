// Runs a function when the scope ends, however it ends, unless dismissed:
// for clean-up that has no owner type of its own (an apartment to leave, a
// flag to restore). Handles have owners: see win32/unique_handle.h.
//
//   auto restore = ScopeExit([&] { busy = false; });
#pragma once

#include <utility>

namespace kavrel {

template <typename Function>
class [[nodiscard]] ScopeExit {
 public:
  explicit ScopeExit(Function function) : function_(std::move(function)) {}
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;
  ~ScopeExit() {
    if (armed_) function_();
  }
  // The function will not run.
  void Dismiss() noexcept { armed_ = false; }

 private:
  Function function_;
  bool armed_ = true;
};

}  // namespace kavrel
