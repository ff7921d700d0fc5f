// kavrel-cli: the command-line front end with which support staff check an
// installation or an account. It reads the installation's config.ini and
// language file, speaks to the service through the client's own service
// code (handshake, catalogue, login session, upgrade check...) and prints
// what it learns as tab-separated rows in UTF-8, one row per line.
//
//   kavrel-cli [--config PATH] [--lang PATH] COMMAND [OPERANDS] [OPTIONS]
//
// The commands and their options are listed in README.md and printed by
// `kavrel-cli help [COMMAND]` or `--help`. --verbose traces every request on
// stderr. Exit status: 0 success; 1 the service refused or could not be
// reached (the localised text on stderr); 2 bad use (a usage line on
// stderr); 3 the command succeeded but the sign-out after it failed.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "common/platform/text.h"

namespace kavrel {

enum CliStatus { kCliOk = 0, kCliFailed = 1, kCliBadUse = 2, kCliSignOutFailed = 3 };

// What a run waits with: between pulses, `wait` sleeps; tests record instead.
struct CliEnvironment {
  std::function<void(std::chrono::milliseconds)> wait = [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };
};

// A command line after parsing.
struct CliInvocation {
  Text command;
  std::vector<Text> operands;           // after the command, in order
  std::map<std::string, Text> options;  // "--user" -> value; a flag maps to ""

  bool Has(const char* name) const { return options.count(name) != 0; }
  Text Option(const char* name, const Text& fallback = Text()) const;
  // The value of a numeric option (checked by the parser); `fallback` when absent.
  long long Number(const char* name, long long fallback) const;
};

// Parses `args` (without the program name) against the command table:
// options may stand anywhere, "--" ends them. False with a one-line `why`
// on bad use: no or an unknown command, a wrong number of operands, an
// unknown option or one the command does not take, a missing value, an
// option given twice, a missing required option, or a value outside its
// choices or range.
bool ParseCliArguments(const std::vector<Text>& args, CliInvocation& invocation, std::string& why);

// One output row: the fields joined by tabs and ended by a line feed, in
// UTF-8. Tabs and line breaks inside a field become spaces, so a text from
// the service can never split or shift a row.
std::string FormatRow(const std::vector<Text>& fields);

// Runs the tool on `args` (without the program name). The rows go to `out`
// (UTF-8), each flushed as soon as it is known; failures and bad use leave
// their text in `err`. Answers the exit status.
int RunCli(const std::vector<Text>& args, std::ostream& out, std::ostream& err);
int RunCli(const std::vector<Text>& args, std::ostream& out, std::ostream& err,
           const CliEnvironment& environment);

}  // namespace kavrel
