#include "tools/kavrel-cli/cli.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <system_error>
#include <thread>

#include "client/foundation/client_version.h"
#include "client/foundation/device_identity.h"
#include "client/foundation/settings_file.h"
#include "client/foundation/settings_keys.h"
#include "client/service/login_session.h"
#include "client/service/play_flow.h"
#include "client/service/programme_guide.h"
#include "client/service/server_list.h"
#include "client/service/service_catalog.h"
#include "client/service/upgrade_check.h"
#include "client/service/user_channels.h"
#include "common/platform/code_page.h"
#include "common/platform/files.h"
#include "common/platform/http_session.h"
#include "common/platform/program_folder.h"
#include "common/text/format.h"
#include "common/text/hex_text.h"
#include "common/text/text_table.h"
#include "common/xml/xml_document.h"

namespace kavrel {

namespace {

// How often "upgrade" looks whether its worker has finished.
constexpr std::chrono::milliseconds kUpgradePoll{10};
// How long "guide" waits for the guide's own loads of the following days
// (each at most one request's time-outs).
constexpr std::chrono::milliseconds kGuideLoadWait{30000};
// The code page in which the service writes its texts (the upgrade message):
// the Korean service's.
constexpr unsigned kServiceCodePage = 949;
// How much of an answer --verbose shows.
constexpr std::size_t kTraceBytes = 80;

constexpr char kUsage[] =
    "usage: kavrel-cli [--config PATH] [--lang PATH] [--ansi-code-page N] [--verbose] COMMAND ...\n"
    "  handshake\n"
    "  groups\n"
    "  channels [GROUPID]\n"
    "  guide now | guide next | guide day 0|1|2 TVID\n"
    "  login store|app|authorized USER PASSWORD\n"
    "  play KEY --user U --password P [--kind store|app] [--pulses N] [--pulse-interval MS]\n"
    "  upgrade [--current VERSION]\n"
    "  userchannels --user U --password P [--kind store|app] [--keyword K]\n"
    "               [--type all|free|paid] [--ascending]\n"
    "  help [COMMAND]\n"
    "kavrel-cli COMMAND --help (or -h) describes a command; kavrel-cli --version names the tool.\n";

constexpr char kGlobalHelp[] =
    "options of every command:\n"
    "  --config PATH        the installation's config.ini (default: beside the program)\n"
    "  --lang PATH          the language file (default: languages/language.xml beside the "
    "program)\n"
    "  --ansi-code-page N   the ANSI code page (Linux only; default 949, the service's)\n"
    "  --verbose, --trace   every request on stderr: address, server, time, HTTP status, first "
    "bytes;\n"
    "                       each move to the next server and why\n"
    "  --help, -h           this help\n";

// ---------------------------------------------------------------------------
// The command line.

struct OptionSpec {
  const char* name;
  enum Kind { kFlag, kText, kNumber } kind;
  const char* choices;  // "a|b|c" for a text with fixed choices, else null
  long long min, max;   // range of a number
};

const OptionSpec kOptions[] = {
    {"--config", OptionSpec::kText},
    {"--lang", OptionSpec::kText},
    {"--ansi-code-page", OptionSpec::kNumber, nullptr, 1, 65535},
    {"--current", OptionSpec::kText},
    {"--user", OptionSpec::kText},
    {"--password", OptionSpec::kText},
    {"--kind", OptionSpec::kText, "store|app"},
    {"--keyword", OptionSpec::kText},
    {"--type", OptionSpec::kText, "all|free|paid"},
    {"--ascending", OptionSpec::kFlag},
    {"--pulses", OptionSpec::kNumber, nullptr, 0, 100000},
    {"--pulse-interval", OptionSpec::kNumber, nullptr, 0, 86400000},
    {"--verbose", OptionSpec::kFlag},
    {"--trace", OptionSpec::kFlag},
    {"--help", OptionSpec::kFlag},
    {"--version", OptionSpec::kFlag},
};

// Options every command takes.
const char* const kGlobalOptions[] = {"--config", "--lang", "--ansi-code-page", "--verbose",
                                      "--trace",  "--help", "--version"};

struct Context;
using CommandRun = int (*)(Context&);
using OperandCheck = bool (*)(const CliInvocation&, std::string& why);

struct CommandSpec {
  const char* name;
  const char* synopsis;  // operands and options, after the name
  const char* help;      // what it does and prints
  std::size_t minOperands, maxOperands;
  std::vector<const char*> options;  // besides the global ones
  std::vector<const char*> required;
  OperandCheck check;  // null: any operands
  CommandRun run;
};

const OptionSpec* FindOption(const Text& name) {
  for (const OptionSpec& o : kOptions)
    if (Utf8ToText(o.name) == name) return &o;
  return nullptr;
}

// Whether `value` is one of the choices "a|b|c".
bool OneOf(const Text& value, const char* choices) {
  const Text all = Utf8ToText(choices);
  for (std::size_t start = 0;;) {
    const std::size_t bar = all.find(u'|', start);
    if (all.compare(start, bar == Text::npos ? Text::npos : bar - start, value) == 0) return true;
    if (bar == Text::npos) return false;
    start = bar + 1;
  }
}

// A decimal number of at most 18 digits, no sign; false for anything else.
bool ReadNumber(const Text& text, long long& value) {
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  return true;
}

bool CheckLoginKind(const CliInvocation& cli, std::string& why) {
  if (OneOf(cli.operands[0], "store|app|authorized")) return true;
  why = "the login kind is store, app or authorized, not " + TextToUtf8(cli.operands[0]);
  return false;
}

bool CheckGuide(const CliInvocation& cli, std::string& why) {
  const std::vector<Text>& o = cli.operands;
  if ((o[0] == u"now" || o[0] == u"next") && o.size() == 1) return true;
  if (o[0] == u"day" && o.size() == 3 && OneOf(o[1], "0|1|2") && !o[2].empty()) return true;
  why = "the guide is asked with now, next or day 0|1|2 TVID";
  return false;
}

int RunHandshake(Context& c);
int RunGroups(Context& c);
int RunChannels(Context& c);
int RunLogin(Context& c);
int RunUpgrade(Context& c);
int RunGuide(Context& c);
int RunPlay(Context& c);
int RunUserChannels(Context& c);
int RunHelp(Context& c);

// The commands: name, operands (least, most), the options each takes
// besides the global ones, the options it requires, a check of its
// operands, and the function that runs it.
// clang-format off
const CommandSpec kCommands[] = {
    {"handshake", "", "Prints the uuid the service issues to this device.\n", 0, 0, {}, {}, nullptr,
     RunHandshake},
    {"groups", "", "Prints id, name and classifyCode of every channel group.\n", 0, 0, {}, {}, nullptr,
     RunGroups},
    {"channels", "[GROUPID]",
     "Prints key, group id, name and isCharge of the channels of group GROUPID (an unknown group\n"
     "fails), or without it the client's all-channels list (one row per distinct name).\n",
     0, 1, {}, {}, nullptr, RunChannels},
    {"guide", "now | next | day 0|1|2 TVID",
     "Prints tvId, tvName, startTime and title: the programme playing now on each channel, the next\n"
     "one, or every programme of channel TVID today (0), tomorrow (1) or the day after (2). A TVID\n"
     "the catalogue does not have fails, and so does a day on which no channel has a programme.\n",
     1, 3, {}, {}, CheckGuide, RunGuide},
    {"login", "store|app|authorized USER PASSWORD",
     "Signs in and prints the login status and its text, then signs out again.\n", 3, 3, {}, {},
     CheckLoginKind, RunLogin},
    {"play", "KEY --user U --password P [--kind store|app] [--pulses N] [--pulse-interval MS]",
     "Signs in, runs the fee check for channel KEY and prints the stream address, the remaining paid\n"
     "time (ms, as sent) and the expiry warning. With --pulses it then pulses N times, every\n"
     "\"frequency\" of the login (60000 ms when the login gave none) or every MS milliseconds, and\n"
     "prints per pulse: number, status, remaining time, action (keep, warn, stop, signout), text.\n"
     "Signs out at the end. A channel the client plays silently not (not in the catalogue, fee\n"
     "status 4) is told on stderr in the tool's own words.\n"
     "  --user U, --password P   the account\n"
     "  --kind store|app         the account's kind (default store)\n"
     "  --pulses N               pulses after the fee check (0 to 100000)\n"
     "  --pulse-interval MS      milliseconds between pulses instead of the login's frequency\n",
     1, 1, {"--user", "--password", "--kind", "--pulses", "--pulse-interval"},
     {"--user", "--password"}, nullptr, RunPlay},
    {"upgrade", "[--current VERSION]",
     "Prints the version offered, forceUpgrade, whether it is newer than VERSION (default " KAVREL_VERSION_TEXT ")\n"
     "and the service's message, converted from the service's code page.\n"
     "  --current VERSION        the installed version to compare with\n",
     0, 0, {"--current"}, {}, nullptr, RunUpgrade},
    {"userchannels",
     "--user U --password P [--kind store|app] [--keyword K] [--type all|free|paid] [--ascending]",
     "Signs in and prints the user channel panel's rows: number, name, type text, expiry text;\n"
     "then signs out.\n"
     "  --user U, --password P   the account\n"
     "  --kind store|app         the account's kind (default store)\n"
     "  --keyword K              only names containing K (case-sensitive)\n"
     "  --type all|free|paid     only channels of that type\n"
     "  --ascending              paid channels shortest remaining time first\n",
     0, 0, {"--user", "--password", "--kind", "--keyword", "--type", "--ascending"},
     {"--user", "--password"}, nullptr, RunUserChannels},
    {"help", "[COMMAND]", "Prints the usage, or the help of COMMAND.\n", 0, 1, {}, {}, nullptr,
     RunHelp},
};
// clang-format on

const CommandSpec* FindCommand(const Text& name) {
  for (const CommandSpec& c : kCommands)
    if (Utf8ToText(c.name) == name) return &c;
  return nullptr;
}

bool Takes(const CommandSpec& command, const std::string& option) {
  for (const char* o : kGlobalOptions)
    if (option == o) return true;
  for (const char* o : command.options)
    if (option == o) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Running a command.

// What a command works with. The catalogue and the login session are the
// tool's own instances over the chosen config.ini, not the process-wide ones.
// The HTTP seam of the run, over the one in use: it remembers the last
// answer of each endpoint (so that a failure can be told precisely) and,
// with --verbose, writes every request on stderr. Requests may come from the
// guide's worker threads: one lock keeps the records and the lines whole.
class TracingHttp : public HttpPlatform {
 public:
  struct Answer {
    bool ok = false;
    int statusCode = 0;
    std::string body;
  };

  TracingHttp(HttpPlatform& inner, std::ostream* trace) : inner_(inner), trace_(trace) {}

  std::unique_ptr<HttpSession> Open(const HttpSessionOptions& options) override {
    return std::make_unique<Session>(*this, inner_.Open(options));
  }
  bool SetCookie(const Text& url, const Text& name, const Text& data) override {
    return inner_.SetCookie(url, name, data);
  }
  Text GetCookies(const Text& url) override { return inner_.GetCookies(url); }

  // The last answer to a request whose address contains `endpoint`.
  Answer Last(const std::string& endpoint) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = last_.find(endpoint);
    return it == last_.end() ? Answer() : it->second;
  }

  // A line of its own on the trace (rotations), when tracing.
  void Note(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (trace_) *trace_ << "kavrel-cli: " << line << std::endl;
  }

 private:
  class Session : public HttpSession {
   public:
    Session(TracingHttp& owner, std::unique_ptr<HttpSession> inner)
        : owner_(owner), inner_(std::move(inner)) {}
    HttpResult Get(const Text& url, std::size_t maxBytes, HttpTransfer transfer) override {
      const auto start = std::chrono::steady_clock::now();
      HttpResult result = inner_->Get(url, maxBytes, transfer);
      owner_.Record("GET " + TextToUtf8(url), TextToUtf8(url), result, start);
      return result;
    }
    HttpResult PostForm(const Text& host, std::uint16_t port, const Text& object,
                        const std::string& body) override {
      const auto start = std::chrono::steady_clock::now();
      HttpResult result = inner_->PostForm(host, port, object, body);
      const std::string address =
          "http://" + TextToUtf8(host) + ":" + std::to_string(port) + "/" + TextToUtf8(object);
      owner_.Record("POST " + address, address, result, start);
      return result;
    }
    void Abort() override { inner_->Abort(); }

   private:
    TracingHttp& owner_;
    std::unique_ptr<HttpSession> inner_;
  };

  // The endpoint of an address: the last path segment before the query.
  static std::string EndpointOf(const std::string& url) {
    const std::string path = url.substr(0, url.find('?'));
    return path.substr(path.find_last_of('/') + 1);
  }
  // The server of an address: scheme, host and port.
  static std::string ServerOf(const std::string& url) {
    const std::size_t host = url.find("://");
    const std::size_t slash = url.find('/', host == std::string::npos ? 0 : host + 3);
    return url.substr(0, slash);
  }
  // Control characters and bytes beyond ASCII as \xNN, so that a line of
  // the trace stays one line whatever the answer holds.
  static std::string Printable(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes.substr(0, kTraceBytes)) {
      if (c >= 0x20 && c < 0x7f) {
        out += static_cast<char>(c);
      } else {
        out += "\\x";
        AppendHexByte(out, c, HexCase::kLower);
      }
    }
    return bytes.size() > kTraceBytes ? out + "..." : out;
  }

  void Record(const std::string& request, const std::string& url, const HttpResult& result,
              std::chrono::steady_clock::time_point start) {
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
    std::lock_guard<std::mutex> lock(mutex_);
    last_[EndpointOf(url)] = Answer{result.ok, result.statusCode, result.body};
    if (!trace_) return;
    *trace_ << "kavrel-cli: " << request << "\n  server " << ServerOf(url) << ", " << ms << " ms, ";
    if (result.ok)
      *trace_ << "HTTP " << result.statusCode << ", " << result.body.size()
              << " bytes: " << Printable(result.body) << std::endl;
    else
      *trace_ << "no answer: " << result.failure << std::endl;
  }

  HttpPlatform& inner_;
  std::ostream* trace_;
  mutable std::mutex mutex_;
  std::map<std::string, Answer> last_;
};

// Installs a TracingHttp for the run and puts the previous seam back.
class TracingScope {
 public:
  explicit TracingScope(std::ostream* trace) : previous_(Http()), tracer_(previous_, trace) {
    SetHttpPlatform(&tracer_);
  }
  ~TracingScope() { SetHttpPlatform(&previous_ == &RealHttpPlatform() ? nullptr : &previous_); }
  TracingHttp& tracer() { return tracer_; }

 private:
  HttpPlatform& previous_;
  TracingHttp tracer_;
};

struct Context {
  Context(const CliInvocation& invocation, SettingsFile& settingsFile, std::ostream& o,
          std::ostream& e, TracingHttp& t, const CliEnvironment& environment)
      : cli(invocation),
        settings(settingsFile),
        out(o),
        err(e),
        tracer(t),
        env(environment),
        catalog(settingsFile) {}

  const CliInvocation& cli;
  SettingsFile& settings;
  std::ostream& out;
  std::ostream& err;
  TracingHttp& tracer;
  const CliEnvironment& env;
  ServiceCatalog catalog;
  std::unique_ptr<LoginSession> login;
};

Text Number(long long n) { return AsciiToText(std::to_string(n)); }

// The language file's text for `key`; the key itself when the file lacks it,
// so that a message never comes out empty.
Text Localised(const char16_t* key) {
  Text text = TextTable::Instance().Lookup(key);
  return text.empty() ? Text(key) : text;
}

// Each row is passed on at once: play's pulse rows come a "frequency" apart.
void Print(Context& c, const std::vector<Text>& fields) {
  c.out << FormatRow(fields) << std::flush;
}

int Fail(Context& c, const Text& text) {
  c.err << "kavrel-cli: " << TextToUtf8(text) << std::endl;
  return kCliFailed;
}

// A failure told in the tool's own words (the client shows no message).
int FailPlain(Context& c, const std::string& text) {
  c.err << "kavrel-cli: " << text << std::endl;
  return kCliFailed;
}

// Whether the last answer of `endpoint` was a well-formed document whose
// root element is `root`.
bool AnsweredDocument(Context& c, const std::string& endpoint, const char16_t* root) {
  const TracingHttp::Answer a = c.tracer.Last(endpoint);
  if (!a.ok) return false;
  XmlDocument doc(Utf8ToText(a.body));
  return doc.CheckWellFormed() && doc.FindElement(root);
}

// Whether the last answer of `endpoint` is one the client could not read:
// an HTTP error status or a document that is not well-formed.
bool AnsweredUnreadably(Context& c, const std::string& endpoint) {
  const TracingHttp::Answer a = c.tracer.Last(endpoint);
  if (!a.ok) return false;
  return a.statusCode >= 400 || !XmlDocument(Utf8ToText(a.body)).CheckWellFormed();
}

// How far Connect must get.
enum class Reach {
  kServer,     // a server answered the handshake (whatever it said)
  kDevice,     // the device holds a uuid, and a server is in use
  kCatalogue,  // and the catalogue has been read
};

// Starts as the client does (Init: handshake and catalogue). Where the
// client would try again later on the next server after a transport
// failure, the tool does so at once, at most once per server. On failure
// the localised reason is reported and false answered.
bool Connect(Context& c, Reach reach) {
  const std::vector<Text> servers = ReadServerList(c.settings);
  if (servers.empty()) {
    c.err << "kavrel-cli: no service server in " << TextToUtf8(c.settings.Path()) << "\n";
    Fail(c, Localised(u"LOGIN_NETWORK_ERROR"));
    return false;
  }
  ServiceCatalog& catalog = c.catalog;
  auto reached = [&] {
    if (catalog.currentServer().empty()) return false;
    if (reach == Reach::kServer) return true;
    if (catalog.authResult() != kDeviceAuthorised || catalog.uuid().empty()) return false;
    return reach == Reach::kDevice || catalog.catalogResult() == kCatalogueLoaded;
  };
  // A well-formed catalogue without channels is a catalogue all the same.
  auto reachedEmptyCatalogue = [&] {
    return reach == Reach::kCatalogue && !catalog.currentServer().empty() &&
           catalog.authResult() == kDeviceAuthorised && !catalog.uuid().empty() &&
           AnsweredDocument(c, "pcTv.action", u"groups");
  };
  catalog.Init(nullptr, 0, servers);
  for (std::size_t tried = 1;
       tried < servers.size() && !reached() && catalog.currentServer().empty(); ++tried) {
    c.tracer.Note("no answer from " + TextToUtf8(servers[tried - 1]) +
                  "; trying the next server, " + TextToUtf8(servers[tried]));
    catalog.LoadCatalog();
  }
  if (reached() || reachedEmptyCatalogue()) {
    c.tracer.Note("using server " + TextToUtf8(catalog.currentServer()));
    return true;
  }
  if (catalog.currentServer().empty())
    Fail(c, Localised(u"LOGIN_NETWORK_ERROR"));
  else if (catalog.authResult() == kDeviceRefused)
    Fail(c, Localised(u"LOGIN_AUTH_FAIL"));  // the service refuses this device
  else if ((catalog.authResult() != kDeviceAuthorised || catalog.uuid().empty()) &&
           !AnsweredUnreadably(c, "pcAuth.action"))
    Fail(c, Localised(u"LOGIN_SERVICE_ERROR"));  // the handshake was refused
  else
    Fail(c, Localised(u"LOGIN_FILEFORMAT_ERROR"));  // an error page or a broken document
  return false;
}

// Signs in with the given kind ("store", "app", "authorized"); answers the
// login status, with its localised text in `text`.
int SignIn(Context& c, const Text& kind, const Text& user, const Text& password, Text& text) {
  c.login = std::make_unique<LoginSession>(c.catalog, c.settings, MacAddressText());
  c.login->Reset(c.catalog.currentServer(), c.catalog.uuid());
  int status;
  if (kind == u"app")
    status = c.login->LoginApp(user, password, text);
  else if (kind == u"authorized")
    status = c.login->LoginAuthorized(user, password, text);
  else
    status = c.login->LoginStore(user, password, text);
  if (status == kLoginOk) text = Localised(LoginStatusKey(kLoginOk));
  return status;
}

// Signs in with the account that --kind (store unless given), --user and
// --password name.
int SignInWithAccountOptions(Context& c, Text& text) {
  return SignIn(c, c.cli.Option("--kind", u"store"), c.cli.Option("--user"),
                c.cli.Option("--password"), text);
}

// Signs out again, so that the tool never leaves the account signed in on
// this device. When the sign-out fails, a command that succeeded ends with
// kCliSignOutFailed (its rows stand), one that failed keeps kCliFailed; the
// reason is on stderr either way.
int SignOut(Context& c, int status) {
  Text text;
  if (!c.login || !c.login->IsSignedIn() || c.login->Logout(text)) return status;
  c.err << "kavrel-cli: " << (status == kCliOk ? "the command succeeded, but " : "")
        << "signing out failed, the account may still be signed in: " << TextToUtf8(text)
        << std::endl;
  return status == kCliOk ? kCliSignOutFailed : status;
}

int RunHandshake(Context& c) {
  if (!Connect(c, Reach::kDevice)) return kCliFailed;
  Print(c, {c.catalog.uuid()});
  return kCliOk;
}

int RunGroups(Context& c) {
  if (!Connect(c, Reach::kCatalogue)) return kCliFailed;
  for (const GroupRecord& g : c.catalog.Groups()) Print(c, {g->id, g->name, g->classifyCode});
  return kCliOk;
}

// Without a group: the client's "all channels" list, one row per distinct
// name; with one: that group's channels in catalogue order.
int RunChannels(Context& c) {
  if (!Connect(c, Reach::kCatalogue)) return kCliFailed;
  if (!c.cli.operands.empty()) {
    bool known = false;
    for (const GroupRecord& g : c.catalog.Groups()) known = known || g->id == c.cli.operands[0];
    if (!known) return FailPlain(c, "the catalogue has no group " + TextToUtf8(c.cli.operands[0]));
  }
  const std::vector<ChannelRecord> channels = c.cli.operands.empty()
                                                  ? c.catalog.AllChannels()
                                                  : c.catalog.ChannelsOfGroup(c.cli.operands[0]);
  for (const ChannelRecord& ch : channels)
    Print(c, {ch->key, ch->groupId, ch->name, Number(ch->isCharge)});
  return kCliOk;
}

int RunLogin(Context& c) {
  if (!Connect(c, Reach::kDevice)) return kCliFailed;
  Text text;
  const int status = SignIn(c, c.cli.operands[0], c.cli.operands[1], c.cli.operands[2], text);
  Print(c, {Number(status), text});
  if (status != kLoginOk) return Fail(c, text);
  return SignOut(c, kCliOk);
}

// The client's upgrade check against the server the handshake reached. The
// client retries a failed request every 30 s for as long as it runs; the
// tool reports the first failure instead.
int RunUpgrade(Context& c) {
  if (!Connect(c, Reach::kServer)) return kCliFailed;
  std::unique_ptr<UpgradeCheck> check =
      UpgradeCheck::Start(nullptr, c.catalog.currentServer(),
                          c.cli.Option("--current", kClientVersion), std::chrono::milliseconds(1));
  while (!check->WaitUntilIdle(kUpgradePoll))
    if (check->Attempts() > 1) return Fail(c, Localised(u"LOGIN_NETWORK_ERROR"));
  // An answer without a version (an error page, a broken document) cannot
  // be judged.
  if (check->Version().empty()) return Fail(c, Localised(u"LOGIN_FILEFORMAT_ERROR"));
  // The check reads the message in the service's code page itself.
  Print(c, {check->Version(), Number(check->ForceUpgrade()),
            check->NewerAvailable() ? u"yes" : u"no", check->UpgradeMessage()});
  return kCliOk;
}

// What the main window does after a pulse, as the fourth column of a pulse
// row.
const char16_t* PulseAction(const PulseDecision& d) {
  if (d.signOut) return u"signout";
  if (d.stopPlayback) return u"stop";
  if (d.balloon) return u"warn";
  return u"keep";
}

// Signs in, plays the channel as a double click in the client does (fee
// check, stream address, paid period) and prints the stream address, the
// remaining paid time as sent and the expiry warning, if any. With --pulses
// it then pulses as the client's pulse timer does and prints a row per
// pulse: number, status, remaining time, action, text. Signs out at the end.
int RunPlay(Context& c) {
  if (!Connect(c, Reach::kCatalogue)) return kCliFailed;
  Text text;
  if (SignInWithAccountOptions(c, text) != kLoginOk) return Fail(c, text);

  Text key = c.cli.operands[0];
  const PlayDecision play = DecidePlay(c.catalog, *c.login, key);
  switch (play.outcome) {
    case PlayOutcome::kPlay: break;
    case PlayOutcome::kRefused: return SignOut(c, Fail(c, play.message));
    case PlayOutcome::kNoAnswer: return SignOut(c, Fail(c, Localised(u"LOGIN_NETWORK_ERROR")));
    case PlayOutcome::kNotSignedIn: return SignOut(c, Fail(c, Localised(u"LOGIN_NEED")));
    // The client plays nothing and says nothing; the tool says why.
    case PlayOutcome::kUnknownChannel:
      return SignOut(c, FailPlain(c, "nothing played: the catalogue has no channel " +
                                         TextToUtf8(key) + " (the client shows no message)"));
    case PlayOutcome::kDeclined:
      return SignOut(
          c, FailPlain(c, "nothing played: the service declined \"" +
                              TextToUtf8(play.channel->name) + "\" with fee status " +
                              std::to_string(play.status) + " (the client shows no message)"));
  }
  Print(c, {play.streamAddress, play.remainingTime, play.balloon ? play.balloon->body : Text()});

  const long long pulses = c.cli.Number("--pulses", 0);
  const std::chrono::milliseconds interval(
      c.cli.Number("--pulse-interval", PulsePeriodMs(c.login->Frequency())));
  SessionPulse pulse(c.catalog, *c.login);
  for (long long n = 1; n <= pulses; ++n) {
    c.env.wait(interval);
    const PulseDecision d = pulse.Run(key);
    Print(c, {Number(n), Number(d.status), c.login->PulseTime(), PulseAction(d),
              d.signOut   ? d.message
              : d.balloon ? d.balloon->body
                          : Text()});
    if (d.stopPlayback) key.clear();  // nothing plays any more
    // The service ended the session: the client signs the viewer out.
    if (d.signOut) return SignOut(c, Fail(c, d.message));
  }
  return SignOut(c, kCliOk);
}

// The client's programme guide, made as at start-up (today loaded at once,
// the next two days by its own worker, which is waited for), then asked as
// the guide panel asks, without loads of its own.
int RunGuide(Context& c) {
  const std::vector<Text>& o = c.cli.operands;
  // A day's programmes are asked for a channel, which must exist.
  if (!Connect(c, o[0] == u"day" ? Reach::kCatalogue : Reach::kDevice)) return kCliFailed;
  if (o[0] == u"day") {
    bool known = false;
    for (const ChannelRecord& ch : c.catalog.AllChannels()) known = known || ch->id == o[2];
    if (!known) return FailPlain(c, "the catalogue has no channel with the id " + TextToUtf8(o[2]));
  }
  ProgrammeGuide guide(c.catalog.uuid(), c.catalog.currentServer(), nullptr);
  guide.WaitUntilIdle(kGuideLoadWait);
  std::vector<GuideEntry> entries;
  int result;
  if (o[0] == u"now")
    result = guide.NowPlaying(entries, true);
  else if (o[0] == u"next")
    result = guide.NextProgrammes(entries, true);
  else
    result = guide.DayProgrammes(o[1][0] - u'0', o[2], entries, true);
  // No data: the day's request got no answer. An answer without programmes
  // is a guide with nothing in it, not a failure.
  if (result == kGuideNoData) return Fail(c, Localised(u"LOGIN_NETWORK_ERROR"));
  // A channel may have nothing on a day; a day on which no channel has
  // anything lies outside the guide the service publishes.
  if (o[0] == u"day" && entries.empty()) {
    bool any = false;
    std::vector<GuideEntry> others;
    for (const ChannelRecord& ch : c.catalog.AllChannels())
      any = any || guide.DayProgrammes(o[1][0] - u'0', ch->id, others, true) == kGuideEntries;
    if (!any) return FailPlain(c, "the service has no programme guide for day " + TextToUtf8(o[1]));
  }
  for (const GuideEntry& e : entries) Print(c, {e.tvId, e.tvName, e.item.startTime, e.item.title});
  return kCliOk;
}

// The user channel panel's rows after signing in: the account's channels
// with the panel's filters and sort.
int RunUserChannels(Context& c) {
  if (!Connect(c, Reach::kDevice)) return kCliFailed;
  Text text;
  if (SignInWithAccountOptions(c, text) != kLoginOk) return Fail(c, text);
  UserChannelList list;
  if (!FetchUserChannels(c.catalog, list, nullptr))
    return SignOut(c, Fail(c, Localised(u"LOGIN_NETWORK_ERROR")));
  const Text type = c.cli.Option("--type", u"all");
  UserChannelPanelModel panel;
  if (c.cli.Has("--ascending")) panel.InvertSort();
  panel.Fill(list.Records(), c.cli.Option("--keyword"),
             type == u"free"   ? kPanelTypeFree
             : type == u"paid" ? kPanelTypePaid
                               : kPanelTypeAll);
  const std::vector<int>& tags = panel.RowTags();
  for (int row = 0; row < static_cast<int>(tags.size()); ++row)
    Print(c, {panel.CellText(row, tags[row], 0), panel.CellText(row, tags[row], 1),
              panel.CellText(row, tags[row], 2), panel.CellText(row, tags[row], 3)});
  return SignOut(c, kCliOk);
}

// The help of one command: synopsis, what it does, the global options.
std::string CommandHelp(const CommandSpec& command) {
  return std::string("usage: kavrel-cli [OPTIONS] ") + command.name +
         (*command.synopsis ? " " : "") + command.synopsis + "\n" + command.help + kGlobalHelp;
}

int RunHelp(Context& c) {
  const CommandSpec* command = c.cli.operands.empty() ? nullptr : FindCommand(c.cli.operands[0]);
  c.out << (command ? CommandHelp(*command) : std::string(kUsage) + kGlobalHelp);
  return kCliOk;
}

// The language file named by --lang, for the run.
class LanguageFile {
 public:
  ~LanguageFile() {
    if (used_) TextTable::Instance().UseFile(Text());
  }

  bool Use(const Text& path, std::string& why) {
    if (!FileExists(path)) {
      why = "cannot read the language file " + TextToUtf8(path);
      return false;
    }
    TextTable::Instance().UseFile(path);
    used_ = true;
    return true;
  }

 private:
  bool used_ = false;
};

// A path given on the command line, made absolute against the current
// folder: the Windows profile functions would look for a bare file name in
// the Windows folder instead.
Text AbsolutePath(const Text& path) {
  std::error_code error;
  const std::filesystem::path absolute =
      std::filesystem::absolute(std::filesystem::path(path), error);
  return error ? path : absolute.u16string();
}

int BadUse(std::ostream& err, const std::string& why) {
  err << "kavrel-cli: " << why << "\n" << kUsage << std::flush;
  return kCliBadUse;
}

}  // namespace

Text CliInvocation::Option(const char* name, const Text& fallback) const {
  auto it = options.find(name);
  return it == options.end() ? fallback : it->second;
}

long long CliInvocation::Number(const char* name, long long fallback) const {
  long long value = fallback;
  auto it = options.find(name);
  if (it != options.end()) ReadNumber(it->second, value);
  return value;
}

bool ParseCliArguments(const std::vector<Text>& args, CliInvocation& cli, std::string& why) {
  cli = CliInvocation();
  std::vector<Text> words;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Text& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg.compare(0, 2, u"--") != 0) {
      words.push_back(arg);
      continue;
    }
    if (arg == u"--") {
      optionsEnded = true;
      continue;
    }
    const OptionSpec* known = FindOption(arg);
    if (!known) {
      why = "unknown option " + TextToUtf8(arg);
      return false;
    }
    if (cli.Has(known->name)) {
      why = std::string(known->name) + " is given twice";
      return false;
    }
    Text value;
    if (known->kind != OptionSpec::kFlag) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        why = std::string(known->name) + " needs a value";
        return false;
      }
      value = args[++i];
    }
    long long number = 0;
    if (known->kind == OptionSpec::kNumber &&
        (!ReadNumber(value, number) || number < known->min || number > known->max)) {
      why = std::string(known->name) + " takes a number from " + std::to_string(known->min) +
            " to " + std::to_string(known->max);
      return false;
    }
    if (known->choices && !OneOf(value, known->choices)) {
      why = std::string(known->name) + " is one of " + known->choices;
      return false;
    }
    cli.options[known->name] = value;
  }

  if (words.empty()) {
    why = "no command";
    return false;
  }
  const CommandSpec* command = FindCommand(words[0]);
  if (!command) {
    why = "unknown command " + TextToUtf8(words[0]);
    return false;
  }
  cli.command = words[0];
  cli.operands.assign(words.begin() + 1, words.end());
  if (cli.operands.size() < command->minOperands || cli.operands.size() > command->maxOperands) {
    why = "wrong number of operands for " + std::string(command->name);
    return false;
  }
  for (const auto& [name, value] : cli.options) {
    if (!Takes(*command, name)) {
      why = std::string(command->name) + " does not take " + name;
      return false;
    }
  }
  for (const char* name : command->required) {
    if (!cli.Has(name)) {
      why = std::string(command->name) + " needs " + name;
      return false;
    }
  }
  return !command->check || command->check(cli, why);
}

std::string FormatRow(const std::vector<Text>& fields) {
  std::string row;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i) row += '\t';
    Text field = fields[i];
    for (char16_t& ch : field)
      if (ch == u'\t' || ch == u'\r' || ch == u'\n') ch = u' ';
    row += TextToUtf8(field);
  }
  return row + "\n";
}

int RunCli(const std::vector<Text>& args, std::ostream& out, std::ostream& err) {
  return RunCli(args, out, err, CliEnvironment());
}

int RunCli(const std::vector<Text>& args, std::ostream& out, std::ostream& err,
           const CliEnvironment& environment) {
  // --version and --help answer whatever else the line holds; "-h" is
  // --help, as everywhere.
  std::vector<Text> words;
  bool help = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Text& a = args[i];
    if (a == u"--") break;
    const OptionSpec* option = FindOption(a);
    if (option && option->kind != OptionSpec::kFlag) {
      ++i;  // its value
      continue;
    }
    if (a == u"--version") {
      out << "kavrel-cli " << TextToUtf8(kClientVersion) << "\n";
      return kCliOk;
    }
    if (a == u"--help" || a == u"-h")
      help = true;
    else if (a.empty() || a[0] != u'-')
      words.push_back(a);
  }
  if (help) {
    const CommandSpec* command = words.empty() ? nullptr : FindCommand(words[0]);
    out << (command ? CommandHelp(*command) : std::string(kUsage) + kGlobalHelp);
    return kCliOk;
  }

  CliInvocation cli;
  std::string why;
  if (!ParseCliArguments(args, cli, why)) return BadUse(err, why);
  if (cli.command == u"help") {
    if (!cli.operands.empty() && !FindCommand(cli.operands[0]))
      return BadUse(err, "no command " + TextToUtf8(cli.operands[0]));
    const CommandSpec* command = cli.operands.empty() ? nullptr : FindCommand(cli.operands[0]);
    out << (command ? CommandHelp(*command) : std::string(kUsage) + kGlobalHelp);
    return kCliOk;
  }

  // Natively the ANSI code page is a setting of the process: the service's
  // unless told otherwise, so that its texts read right.
  const unsigned codePage = cli.Has("--ansi-code-page")
                                ? static_cast<unsigned>(cli.Number("--ansi-code-page", 0))
                                : kServiceCodePage;
  if (!SetAnsiCodePage(codePage) && cli.Has("--ansi-code-page"))
    return BadUse(err, "--ansi-code-page is not supported here, or not for that code page");
  // The default config.ini lies beside the executable: take it before the
  // language file may move the program folder. A missing file fails the
  // same way whether it was named or not.
  const Text configPath = cli.Has("--config") ? AbsolutePath(cli.Option("--config"))
                                              : ProgramFolder() + kSettingsFileName;
  if (!FileExists(configPath))
    return BadUse(err, "cannot read the settings file " + TextToUtf8(configPath));
  LanguageFile language;
  if (cli.Has("--lang") && !language.Use(AbsolutePath(cli.Option("--lang")), why))
    return BadUse(err, why);

  TracingScope tracing(cli.Has("--verbose") || cli.Has("--trace") ? &err : nullptr);
  SettingsFile settings(configPath);
  Context context(cli, settings, out, err, tracing.tracer(), environment);
  return FindCommand(cli.command)->run(context);
}

}  // namespace kavrel
