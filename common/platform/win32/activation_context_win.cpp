#include <string>

#include "common/platform/win32/activation_context.h"

namespace kavrel {

ScopedActivationContext::ScopedActivationContext(const wchar_t* manifestPath) {
  const std::wstring path(manifestPath ? manifestPath : L"");
  // Without an explicit folder the system looks for the manifest's files
  // beside the program, not beside the manifest.
  const std::wstring folder = path.substr(0, path.find_last_of(L"/\\") + 1);
  ACTCTXW request{};
  request.cbSize = sizeof request;
  request.lpSource = path.c_str();
  if (!folder.empty()) {
    request.dwFlags = ACTCTX_FLAG_ASSEMBLY_DIRECTORY_VALID;
    request.lpAssemblyDirectory = folder.c_str();
  }
  context_.Reset(::CreateActCtxW(&request));
  if (!context_) {
    error_ = ::GetLastError();
    if (error_ == 0) error_ = ERROR_INVALID_DATA;
    return;
  }
  if (!::ActivateActCtx(context_.Get(), &cookie_)) {
    error_ = ::GetLastError();
    if (error_ == 0) error_ = ERROR_INVALID_DATA;
    return;
  }
  active_ = true;
}

ScopedActivationContext::~ScopedActivationContext() {
  if (active_) ::DeactivateActCtx(0, cookie_);
}

}  // namespace kavrel
