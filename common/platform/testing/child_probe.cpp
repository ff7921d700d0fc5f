// The child program of child_process_test.cpp:
//
//   kavrel_child_probe args ARG...    each ARG on a line of its own on stdout,
//                                     then "done" on stderr
//   kavrel_child_probe exit CODE      ends with exit code CODE
//   kavrel_child_probe read FILE      FILE's bytes (a path relative to its
//                                     current folder) on stdout
//   kavrel_child_probe tick FILE      appends a byte to FILE every 20 ms, forever
//
// Exit code 2: arguments it does not know.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/text.h"

namespace kavrel {
namespace {

int Run(const std::vector<Text>& args) {
  if (args.empty()) return 2;
  const std::string mode = TextToUtf8(args[0]);
  if (mode == "args") {
    for (std::size_t i = 1; i < args.size(); ++i) std::printf("%s\n", TextToUtf8(args[i]).c_str());
    std::fprintf(stderr, "done\n");
    return 0;
  }
  if (mode == "exit" && args.size() == 2) return std::atoi(TextToUtf8(args[1]).c_str());
  if (mode == "read" && args.size() == 2) {
    std::FILE* f = std::fopen(TextToUtf8(args[1]).c_str(), "rb");
    if (!f) return 1;
    for (int c; (c = std::fgetc(f)) != EOF;) std::putchar(c);
    std::fclose(f);
    return 0;
  }
  if (mode == "tick" && args.size() == 2) {
    const std::filesystem::path file(std::u16string(args[1].begin(), args[1].end()));
    for (;;) {
      if (std::FILE* f = std::fopen(file.string().c_str(), "ab")) {
        std::fputc('.', f);
        std::fclose(f);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return 2;
}

}  // namespace
}  // namespace kavrel

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<kavrel::Text> args;
  for (int i = 1; i < argc; ++i) args.push_back(kavrel::FromWide(argv[i]));
  return kavrel::Run(args);
}
#else
int main(int argc, char** argv) {
  std::vector<kavrel::Text> args;
  for (int i = 1; i < argc; ++i) args.push_back(kavrel::Utf8ToText(argv[i]));
  return kavrel::Run(args);
}
#endif
