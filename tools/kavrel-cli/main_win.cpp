#include <windows.h>

#include <iostream>

#include "tools/kavrel-cli/cli.h"

// The arguments arrive as UTF-16 from the system; the output is UTF-8. A
// console is told so while the tool runs (Korean channel names read right
// in it) and gets its own code page back afterwards.
int wmain(int argc, wchar_t** argv) {
  std::vector<kavrel::Text> args;
  for (int i = 1; i < argc; ++i) args.push_back(kavrel::FromWide(argv[i]));
  const UINT consoleCodePage = GetConsoleOutputCP();  // 0 without a console
  if (consoleCodePage) SetConsoleOutputCP(CP_UTF8);
  const int status = kavrel::RunCli(args, std::cout, std::cerr);
  std::cout.flush();
  if (consoleCodePage) SetConsoleOutputCP(consoleCodePage);
  return status;
}
