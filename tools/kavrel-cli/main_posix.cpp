/*
 * Turns the arguments after the program name from UTF-8 into Text and returns the shared CLI
 * runner's status as the exit code.
 */
#include <iostream>

#include "tools/kavrel-cli/cli.h"

int main(int argc, char** argv) {
  std::vector<kavrel::Text> args;
  for (int i = 1; i < argc; ++i) args.push_back(kavrel::Utf8ToText(argv[i]));
  return kavrel::RunCli(args, std::cout, std::cerr);
}
