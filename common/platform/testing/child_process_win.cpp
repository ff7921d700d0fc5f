#include <windows.h>

#include "common/platform/testing/child_process.h"
#include "common/platform/testing/scoped_temp_folder.h"
#include "common/platform/win32/unique_handle.h"

namespace kavrel {

struct ChildProcess::Platform {
  // Null for a Linux program under Wine, whose process Wine does not hand
  // back (see Trackable()).
  KernelHandle process;
  bool ended = false;
};

namespace {

// One argument as the C runtime's command-line splitting gives it back:
// quoted, with a quote and the backslashes before it (or before the closing
// quote) escaped.
Text Quoted(const Text& arg) {
  Text q = u"\"";
  std::size_t backslashes = 0;
  for (char16_t c : arg) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    q.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    q += c;
    backslashes = 0;
  }
  q.append(backslashes * 2, u'\\');
  return q + u"\"";
}

FileHandle InheritableFile(const Text& path, bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return FileHandle(CreateFileW(
      AsWide(path), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
      &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// This process's stderr, as a handle the child can inherit; none when it
// has no stderr.
FileHandle InheritableStandardError() {
  const HANDLE own = GetStdHandle(STD_ERROR_HANDLE);
  HANDLE copy = nullptr;
  if (own == nullptr || own == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return FileHandle();
  return FileHandle(copy);
}

std::string LastErrorText(const char* what, const Text& program) {
  return std::string(what) + " " + TextToUtf8(program) + " (error " +
         std::to_string(GetLastError()) + ")";
}

}  // namespace

ChildProcess::ChildProcess() = default;

ChildProcess::~ChildProcess() { Kill(); }

bool ChildProcess::Start(const ChildStart& start) {
  if (platform_) {
    error_ = "already started";
    return false;
  }
  Text commandLine = Quoted(start.program);
  for (const Text& a : start.arguments) commandLine += u" " + Quoted(a);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // This process's copies of the child's standard handles, closed once the
  // child has its own.
  FileHandle in, out, err;
  if (start.output != ChildOutput::kInherit) {
    in = InheritableFile(u"NUL", false);
    if (start.output == ChildOutput::kDiscard) {
      out = InheritableFile(u"NUL", true);
      err = InheritableStandardError();
    } else {
      outputFolder_ = std::make_unique<ScopedTempFolder>("kavrel_child");
      out = InheritableFile(outputFolder_->File("out.txt"), true);
      err = InheritableFile(outputFolder_->File("err.txt"), true);
      if (!err) {
        error_ = LastErrorText("cannot make the output files of", start.program);
        return false;
      }
    }
    if (!in || !out) {
      error_ = LastErrorText("cannot open the standard handles of", start.program);
      return false;
    }
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.Get();
    startup.hStdOutput = out.Get();
    startup.hStdError = err.Get();
  }
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(AsWide(start.program), AsWide(commandLine), nullptr, nullptr,
                      start.output != ChildOutput::kInherit, 0, nullptr,
                      start.workingFolder.empty() ? nullptr : AsWide(start.workingFolder), &startup,
                      &info)) {
    error_ = LastErrorText("cannot start", start.program);
    return false;
  }
  ProcessHandles handles(info);
  platform_ = std::make_unique<Platform>();
  platform_->process = std::move(handles.process);
  return true;
}

bool ChildProcess::Wait(std::chrono::milliseconds limit) {
  if (!platform_ || !platform_->process) return false;
  if (platform_->ended) return true;
  if (WaitForSingleObject(platform_->process.Get(), static_cast<DWORD>(limit.count())) !=
      WAIT_OBJECT_0)
    return false;
  DWORD code = 0;
  exitCode_ = GetExitCodeProcess(platform_->process.Get(), &code) ? static_cast<int>(code) : -1;
  platform_->ended = true;
  return true;
}

bool ChildProcess::Running() { return platform_ && !Wait(std::chrono::milliseconds(0)); }

void ChildProcess::Kill() {
  if (!platform_ || !platform_->process || platform_->ended) return;
  TerminateProcess(platform_->process.Get(), kKilledExitCode);
  Wait(std::chrono::milliseconds(INFINITE));
}

bool ChildProcess::Trackable() const { return !platform_ || platform_->process; }

void KillThisProcess() {
  TerminateProcess(GetCurrentProcess(), kKilledExitCode);
  ExitProcess(kKilledExitCode);
}

// Wine shows the Linux root as drive Z:.
Text HostPath(const std::string& buildMachinePath) {
  Text path = u"Z:" + Utf8ToText(buildMachinePath);
  for (char16_t& c : path)
    if (c == u'/') c = u'\\';
  return path;
}

// Wine's kernel32 names the Linux file behind a Windows path; the answer is
// allocated on the process heap.
std::string BuildMachinePath(const Text& hostPath) {
  using UnixFileName = char*(CDECL*)(const wchar_t*);
  const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixFileName) return std::string();
  char* name = unixFileName(AsWide(hostPath));
  if (!name) return std::string();
  std::string path(name);
  HeapFree(GetProcessHeap(), 0, name);
  return path;
}

}  // namespace kavrel
