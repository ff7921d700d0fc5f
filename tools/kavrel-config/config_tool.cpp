/*
 * Implements the kavrel-config command. It takes an optional leading --file PATH and then one
 * command. encipher and decipher work on one text. get and set read or write one settings key.
 * init writes the whole set of server and page keys at once. Every branch returns an Outcome.
 * RunConfigTool puts results on out and, for a failure, one message line on err, and returns the
 * status. The settings file is the shared SettingsFile instance unless --file names another one,
 * which is created only when a command first needs it.
 */
#include "tools/kavrel-config/config_tool.h"

#include <memory>

#include "client/foundation/settings_file.h"
#include "client/foundation/settings_keys.h"
#include "client/foundation/settings_values.h"

namespace kavrel {
namespace {

constexpr size_t kMaxServers = 3;
constexpr size_t kPlayerAuthEntries = 3;  // one per server position, always all three

constexpr char kUsage[] =
    "usage: kavrel-config [--file PATH] get KEY [--plain] | set KEY VALUE [--plain] | "
    "encipher TEXT | decipher HEX | init --server URL... [options]";

// On success status is kToolOk and the message is empty; the message is printed only for other
// statuses.
struct Outcome {
  int status = kToolOk;
  std::string message;
};

// Every message carries the tool's name in front, so err lines say where they came from.
Outcome BadUse(const std::string& why) { return {kToolBadUse, "kavrel-config: " + why}; }
Outcome Failed(const std::string& why) { return {kToolFailed, "kavrel-config: " + why}; }

struct InitOptions {
  std::vector<Text> servers, playerAuth;
  Text stats, home, store, client, feedback, renew;
};

// Reads init's options as name and value pairs starting at index `at`. --server and --player-auth
// may repeat and are collected in order. Each single option keeps the last value given for it. An
// unknown name fails right away, even when a valid option follows it.
Outcome ParseInit(const std::vector<Text>& args, size_t at, InitOptions& o) {
  struct Single {
    const char16_t* name;
    Text* target;
  } singles[] = {{u"--stats", &o.stats},   {u"--home", &o.home},         {u"--store", &o.store},
                 {u"--client", &o.client}, {u"--feedback", &o.feedback}, {u"--renew", &o.renew}};
  for (; at < args.size(); ++at) {
    const Text& option = args[at];
    // Every option takes a value, so a name standing last, as in `init --server`, is bad use. The
    // check comes before the value is read past the end.
    if (at + 1 >= args.size()) return BadUse(TextToUtf8(option) + " needs a value");
    const Text& value = args[++at];
    if (option == u"--server") {
      if (value.empty()) return BadUse("a server address cannot be empty");
      o.servers.push_back(value);
      continue;
    }
    if (option == u"--player-auth") {
      o.playerAuth.push_back(value);
      continue;
    }
    bool known = false;
    // No break: the table's names are distinct, so at most one entry matches.
    for (const Single& s : singles) {
      if (option == s.name) {
        *s.target = value;
        known = true;
      }
    }
    if (!known) return BadUse("unknown init option " + TextToUtf8(option));
  }
  // The counts are checked only after every option has been read. For example, four --server
  // options fail with "at most 3" and not with a parse error.
  if (o.servers.empty()) return BadUse("init needs at least one --server");
  if (o.servers.size() > kMaxServers) return BadUse("init takes at most 3 --server");
  if (o.playerAuth.size() > kPlayerAuthEntries) return BadUse("init takes at most 3 --player-auth");
  // Entries are later joined with the separator after each one, so a separator inside an entry
  // would read back as two entries. This is why --server a<EOF>b is rejected.
  for (const std::vector<Text>* list : {&o.servers, &o.playerAuth})
    for (const Text& e : *list)
      if (e.find(kSettingsSeparator) != Text::npos)
        return BadUse("an address cannot contain " + TextToUtf8(kSettingsSeparator));
  return {};
}

// Writes eight keys in table order and stops at the first failed write. Keys written before that
// failure stay written.
Outcome RunInit(SettingsFile& settings, const InitOptions& o) {
  std::vector<Text> auth = o.playerAuth;
  // Pads the list with empty entries to exactly three. One --player-auth of x is therefore stored
  // as x<EOF><EOF><EOF>.
  auth.resize(kPlayerAuthEntries);
  const struct {
    const char16_t* key;
    Text value;
    ValueCoding coding;
  } writes[] = {
      {kServerUrlKey, JoinSettingsValue(o.servers), ValueCoding::Enciphered},
      {kPlayerAuthKey, JoinSettingsValue(auth), ValueCoding::Enciphered},
      {kStatisticsServerKey, o.stats, ValueCoding::Enciphered},
      {kHomePageKey, o.home, ValueCoding::Plain},
      {kStorePageKey, o.store, ValueCoding::Plain},
      {kClientPageKey, o.client, ValueCoding::Plain},
      {kFeedbackMailKey, o.feedback, ValueCoding::Plain},
      {kRenewPageKey, o.renew, ValueCoding::Plain},
  };
  for (const auto& w : writes) {
    // An empty value cannot be enciphered; written plain it reads as "not set"
    // in both codings.
    const ValueCoding coding = w.value.empty() ? ValueCoding::Plain : w.coding;
    // The hint about length is given only when the value was written enciphered.
    if (!settings.WriteValue(w.key, w.value, coding)) {
      return Failed("cannot write " + TextToUtf8(w.key) + " to " + TextToUtf8(settings.Path()) +
                    (coding == ValueCoding::Plain ? "" : " (or the value is too long)"));
    }
  }
  return {};
}

// Parses the whole command line and performs one command, returning its Outcome without printing
// any error itself.
Outcome Run(const std::vector<Text>& args, std::string& out) {
  size_t at = 0;
  Text file;
  // --file is recognised only as the very first argument. Anywhere later it is an ordinary
  // argument of the command.
  if (at < args.size() && args[at] == u"--file") {
    if (at + 1 >= args.size() || args[at + 1].empty()) return BadUse("--file needs a path");
    file = args[at + 1];
    at += 2;
  }
  if (at >= args.size()) return BadUse(std::string("no command; ") + kUsage);
  const Text command = args[at++];
  std::vector<Text> rest(args.begin() + static_cast<std::ptrdiff_t>(at), args.end());

  std::unique_ptr<SettingsFile> own;
  // Gives the file to read or write. Without --file this is the shared instance. With --file, one
  // SettingsFile for that path is made on first use and reused. Bad-use paths return before this
  // is called.
  auto settings = [&]() -> SettingsFile& {
    if (file.empty()) return SettingsFile::Instance();
    if (!own) own = std::make_unique<SettingsFile>(file);
    return *own;
  };

  if (command == u"encipher" || command == u"decipher") {
    // encipher and decipher always use the shared instance's cipher, so a --file is refused rather
    // than ignored.
    if (!file.empty()) return BadUse(TextToUtf8(command) + " takes no --file");
    if (rest.size() != 1) return BadUse(TextToUtf8(command) + " takes exactly one argument");
    if (command == u"encipher") {
      out += TextToUtf8(settings().Encipher(rest[0])) + "\n";
      return {};
    }
    const Text plain = settings().Decipher(rest[0]);
    // An empty result from non-empty input is treated as a failed decipher. Deciphering an empty
    // argument prints an empty line.
    if (plain.empty() && !rest[0].empty()) return Failed("not a valid enciphered value");
    out += TextToUtf8(plain) + "\n";
    return {};
  }

  if (command == u"get" || command == u"set") {
    ValueCoding coding = ValueCoding::Enciphered;
    std::vector<Text> positional;
    // --plain may stand anywhere among the arguments, and more than once. Everything else counts
    // as positional.
    for (const Text& a : rest) {
      if (a == u"--plain") {
        coding = ValueCoding::Plain;
      } else {
        positional.push_back(a);
      }
    }
    const size_t wanted = command == u"get" ? 1 : 2;
    if (positional.size() != wanted)
      return BadUse(command == u"get" ? "usage: get KEY [--plain]"
                                      : "usage: set KEY VALUE [--plain]");
    // Checked before any file access, so an empty key never reaches the settings file.
    if (positional[0].empty()) return BadUse("the key cannot be empty");
    if (command == u"get") {
      out += TextToUtf8(settings().ReadValue(positional[0], coding)) + "\n";
      return {};
    }
    // An empty value cannot be enciphered, so this is refused up front. init follows the same rule
    // by writing empty values plain.
    if (coding == ValueCoding::Enciphered && positional[1].empty())
      return BadUse("an empty value is written with --plain");
    if (!settings().WriteValue(positional[0], positional[1], coding)) {
      return Failed(
          "cannot write " + TextToUtf8(positional[0]) + " to " + TextToUtf8(settings().Path()) +
          (coding == ValueCoding::Plain ? "" : " (or the value is too long to encipher)"));
    }
    return {};
  }

  if (command == u"init") {
    InitOptions options;
    Outcome parsed = ParseInit(rest, 0, options);
    if (parsed.status != kToolOk) return parsed;
    return RunInit(settings(), options);
  }

  return BadUse("unknown command " + TextToUtf8(command) + "; " + kUsage);
}

}  // namespace

// Only a failure writes to err, and then exactly one line ending in '\n'. Output for success goes
// to out.
int RunConfigTool(const std::vector<Text>& args, std::string& out, std::string& err) {
  const Outcome outcome = Run(args, out);
  if (outcome.status != kToolOk) err += outcome.message + "\n";
  return outcome.status;
}

}  // namespace kavrel
