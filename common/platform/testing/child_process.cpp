/*
 * Platform-independent parts of ChildProcess: running a child to its end under a time limit, and
 * reading back its captured output. That output comes from files which the platform's Start writes
 * into outputFolder_ when output is captured.
 */
#include "common/platform/testing/child_process.h"

#include "common/platform/files.h"
#include "common/platform/testing/scoped_temp_folder.h"

namespace kavrel {

namespace {

// Console programs on Windows write "\r\n"; tests compare "\n".
std::string CapturedFile(const ScopedTempFolder* folder, const char* name) {
  std::string bytes;
  // No folder (output not captured) or an unreadable file yields an empty string.
  if (!folder || !ReadFileBytes(folder->File(name), bytes)) return bytes;
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) out += bytes[i];
  return out;
}

}  // namespace

int ChildProcess::RunToEnd(std::chrono::milliseconds limit) {
  if (!platform_) return -1;
  // A child still running at the limit is killed, and Kill stores the exit code that RunToEnd
  // returns.
  if (!Wait(limit)) Kill();
  return exitCode_;
}

std::string ChildProcess::Out() const { return CapturedFile(outputFolder_.get(), "out.txt"); }

std::string ChildProcess::Err() const { return CapturedFile(outputFolder_.get(), "err.txt"); }

int RunChildToEnd(const ChildStart& start, std::chrono::milliseconds limit) {
  ChildProcess child;
  if (!child.Start(start)) return -1;
  return child.RunToEnd(limit);
}

}  // namespace kavrel
