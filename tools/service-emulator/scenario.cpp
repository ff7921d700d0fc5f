/*
 * Turns a scenario's JSON text into a Scenario. LoadScenarioFile reads the file and takes its
 * folder as the base for relative paths; ParseScenario parses the JSON without exceptions, then
 * runs ParseAll inside one try block that turns any json::exception from a value of the wrong kind
 * into error text. ParseAll fills a fresh Scenario section by section and stops at the first bad
 * value, so the caller's Scenario changes only on success. ParseFaultJson and ParseSequenceJson
 * run the same fault and sequence readers on a lone text.
 */
#include "tools/service-emulator/scenario.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace kavrel::emulator {
namespace {

using nlohmann::json;

// A value of the wrong kind throws json::type_error from get<>(); the loader
// catches it in one place and turns it into the error text.
template <typename T>
T Get(const json& object, const char* key, T fallback) {
  // A present key whose value is null counts as absent and gives the fallback.
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return fallback;
  return it->get<T>();
}

// `ok` only reports whether the file opened; the whole stream is then copied through rdbuf in
// binary mode.
std::string ReadFile(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Empty, absolute or base-less paths come back unchanged; otherwise base "scen" and path "ads/pop"
// give "scen/ads/pop".
std::string Resolve(const std::string& base, const std::string& path) {
  if (path.empty() || path[0] == '/' || base.empty()) return path;
  return base + "/" + path;
}

// Accepts exactly "HH:MM:SS" with hours 00 to 23 (a string compare against "24") and tens digits
// of minutes and seconds below 6: "23:59:59" passes, while "24:00:00" and "07:60:00" fail.
bool IsClock(const std::string& t) {
  if (t.size() != 8 || t[2] != ':' || t[5] != ':') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7})
    if (t[i] < '0' || t[i] > '9') return false;
  return t.compare(0, 2, "24") < 0 && t[3] < '6' && t[6] < '6';
}

// Ten minutes, the largest delayMs a fault may ask for.
constexpr int kMaxDelayMs = 600000;

// Fields are read and checked one at a time, so a failure can leave `fault` partly written.
// httpStatus and bytesPerSec are checked even for modes that ignore them.
bool ParseFault(const json& j, Fault* fault, std::string* error) {
  if (!j.is_object()) {
    *error = "a fault is a JSON object";
    return false;
  }
  // The mode is checked before the delay range, so an unknown mode is the error reported when both
  // are bad.
  fault->delayMs = Get<int>(j, "delayMs", 0);
  std::string mode = Get<std::string>(j, "mode", "none");
  if (!ParseFaultMode(mode, &fault->mode)) {
    *error = "unknown fault mode \"" + mode + "\"";
    return false;
  }
  if (fault->delayMs < 0 || fault->delayMs > kMaxDelayMs) {
    *error = "delayMs must be from 0 to 600000";
    return false;
  }
  fault->httpStatus = Get<int>(j, "httpStatus", 500);
  if (fault->httpStatus < 100 || fault->httpStatus > 599) {
    *error = "httpStatus must be an HTTP status (100 to 599)";
    return false;
  }
  const std::string body = Get<std::string>(j, "body", "answer");
  if (body == "answer") {
    fault->statusBody = StatusBody::kAnswer;
  } else if (body == "empty") {
    fault->statusBody = StatusBody::kEmpty;
  } else if (body == "error-page") {
    fault->statusBody = StatusBody::kErrorPage;
  } else {
    *error = "body is answer, empty or error-page";
    return false;
  }
  fault->bytesPerSec = Get<int>(j, "bytesPerSec", 64);
  if (fault->bytesPerSec < 1) {
    *error = "bytesPerSec must be at least 1";
    return false;
  }
  return true;
}

// A bare number sets only the status and keeps the default fault; an object may add a status to
// the fault keys. [1, {"mode":"hang"}] gives two answers, the second with no status. On failure
// `answers` keeps the entries read before the bad one.
bool ParseSequence(const json& j, std::vector<ScriptedAnswer>* answers, std::string* error) {
  if (!j.is_array()) {
    *error = "a sequence is a JSON array";
    return false;
  }
  // Starts from empty, so a reused vector does not keep an earlier sequence.
  answers->clear();
  for (const json& entry : j) {
    ScriptedAnswer a;
    if (entry.is_number_integer()) {
      a.hasStatus = true;
      a.status = entry.get<int>();
    } else if (entry.is_object()) {
      if (entry.contains("status")) {
        a.hasStatus = true;
        // `contains` has just confirmed the key, so the const operator[] finds it.
        a.status = entry["status"].get<int>();
      }
      if (!ParseFault(entry, &a.fault, error)) return false;
    } else {
      *error = "a sequence entry is a status number or an object";
      return false;
    }
    answers->push_back(a);
  }
  return true;
}

// Sections are read in a fixed order; groups must come after channels because their check searches
// the channels already parsed.
bool ParseAll(const json& root, const std::string& base, Scenario* s, std::string* error) {
  if (!root.is_object()) {
    *error = "the scenario must be a JSON object";
    return false;
  }
  for (const json& j : Get<json>(root, "servers", json::array())) {
    ServerSpec server;
    // An unnamed server is named by its 1-based position, so an unnamed third server becomes
    // "server3".
    server.name = Get<std::string>(j, "name", "server" + std::to_string(s->servers.size() + 1));
    server.port = Get<int>(j, "port", 0);
    server.down = Get<bool>(j, "down", false);
    const json faults = Get<json>(j, "faults", json::object());
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      const std::string endpoint = it.key();
      const json& f = it.value();
      Fault fault;
      if (!ParseFault(f, &fault, error)) {
        *error = "server " + server.name + ", endpoint " + endpoint + ": " + *error;
        return false;
      }
      server.faults[endpoint] = fault;
    }
    // The port is checked after the faults, so a bad fault is reported first.
    if (server.port < 0 || server.port > 65535) {
      *error = "server " + server.name + ": port out of range";
      return false;
    }
    s->servers.push_back(std::move(server));
  }

  const json handshake = Get<json>(root, "handshake", json::object());
  s->refuseDevices = Get<bool>(handshake, "refuse", false);

  for (const json& j : Get<json>(root, "channels", json::array())) {
    Channel c;
    c.id = Get<std::string>(j, "id", "");
    c.resId = Get<std::string>(j, "resId", "1");
    // A channel's code defaults to its id.
    c.code = Get<std::string>(j, "code", c.id);
    c.name = Get<std::string>(j, "name", "");
    c.status = Get<std::string>(j, "status", "1");
    c.isCharge = Get<int>(j, "isCharge", 0);
    c.stream = Get<std::string>(j, "stream", "");
    if (c.id.empty() || c.name.empty()) {
      *error = "every channel needs an id and a name";
      return false;
    }
    for (const json& slot : Get<json>(j, "guide", json::array())) {
      if (!slot.is_array() || slot.size() != 2) {
        *error = "channel " + c.id + ": a guide slot is [\"HH:MM:SS\", \"title\"]";
        return false;
      }
      // Both slot elements must be strings; anything else throws a type error that ParseScenario
      // turns into text.
      GuideSlot g{slot[0].get<std::string>(), slot[1].get<std::string>()};
      if (!IsClock(g.startTime)) {
        *error = "channel " + c.id + ": bad start time \"" + g.startTime + "\"";
        return false;
      }
      c.guide.push_back(std::move(g));
    }
    // The times are zero-padded, so string order equals time order; the stable sort keeps slots
    // that share a start time in document order.
    std::stable_sort(c.guide.begin(), c.guide.end(), [](const GuideSlot& a, const GuideSlot& b) {
      return a.startTime < b.startTime;
    });
    s->channels.push_back(std::move(c));
  }

  for (const json& j : Get<json>(root, "groups", json::array())) {
    Group g;
    g.id = Get<std::string>(j, "id", "");
    g.name = Get<std::string>(j, "name", "");
    g.classifyCode = Get<std::string>(j, "classifyCode", g.id);
    g.isGroup = Get<int>(j, "isGroup", 1);
    g.channelIds = Get<std::vector<std::string>>(j, "channels", {});
    // Each id must match a channel from "channels"; this is a linear search per id.
    for (const std::string& id : g.channelIds) {
      bool known = std::any_of(s->channels.begin(), s->channels.end(),
                               [&](const Channel& c) { return c.id == id; });
      if (!known) {
        *error = "group " + g.id + " names an unknown channel " + id;
        return false;
      }
    }
    s->groups.push_back(std::move(g));
  }

  for (const json& j : Get<json>(root, "accounts", json::array())) {
    Account a;
    a.user = Get<std::string>(j, "user", "");
    a.password = Get<std::string>(j, "password", "");
    a.kind = Get<std::string>(j, "kind", "store");
    a.blacklisted = Get<bool>(j, "blacklisted", false);
    a.needsDeviceAuth = Get<bool>(j, "needsDeviceAuth", false);
    a.frequency = Get<int>(j, "frequency", 60000);
    a.outRule = Get<int>(j, "outRule", 3);
    a.appUser = Get<std::string>(j, "appUser", "");
    a.appCode = Get<std::string>(j, "appCode", "");
    a.appUn = Get<std::string>(j, "appUn", "");
    if (a.user.empty() || (a.kind != "store" && a.kind != "app")) {
      *error = "every account needs a user and the kind \"store\" or \"app\"";
      return false;
    }
    const json channels = Get<json>(j, "channels", json::object());
    // Plain iterators: a structured binding over items() keeps a reference to
    // a key that does not outlive the loop step.
    for (auto it = channels.begin(); it != channels.end(); ++it) {
      const std::string id = it.key();
      const json& e = it.value();
      Entitlement ent;
      ent.status = Get<int>(e, "status", 1);
      // Fractional hours are allowed: 1.5 becomes 5400000 ms, and the cast drops any fraction of a
      // millisecond.
      ent.remainingMs = static_cast<int64_t>(Get<double>(e, "remainingHours", 0) * 3600000.0);
      a.channels[id] = ent;
    }
    s->accounts.push_back(std::move(a));
  }

  const json guide = Get<json>(root, "guide", json::object());
  s->guideDays = Get<int>(guide, "days", 3);
  s->pulseStatus = Get<int>(Get<json>(root, "pulse", json::object()), "status", 0);

  const json upgrade = Get<json>(root, "upgrade", json::object());
  s->upgradeVersion = Get<std::string>(upgrade, "version", "");
  s->upgradeMessage = Get<std::string>(upgrade, "message", "");
  s->forceUpgrade = Get<int>(upgrade, "force", 0);
  // Defaults to code page 949 when "upgrade" gives no codePage.
  s->upgradeCodePage = Get<unsigned>(upgrade, "codePage", 949);

  for (const json& j : Get<json>(root, "ads", json::array())) {
    Advertisement ad;
    ad.key = Get<std::string>(j, "key", "");
    ad.id = Get<std::string>(j, "id", "");
    ad.type = Get<int>(j, "type", 2);
    ad.modifyTime = Get<std::string>(j, "modifyTime", "1");
    ad.url = Get<std::string>(j, "url", "");
    ad.folder = Get<std::string>(j, "folder", "");
    ad.endInHours = Get<int64_t>(j, "endInHours", 24 * 30);
    ad.showTime = Get<int>(j, "showTime", 10);
    ad.showInMinutes = Get<std::vector<int>>(j, "showInMinutes", {});
    // The id may hold only ASCII letters, digits, '_' and '-'; an empty id is refused.
    if (ad.id.empty() || ad.id.find_first_not_of(
                             "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_-") !=
                             std::string::npos) {
      *error = "every advertisement needs an id of letters, digits, '_' and '-'";
      return false;
    }
    // Only a package (type 2) needs a folder, and only its folder is resolved against the
    // scenario's folder; other types keep "folder" as written.
    if (ad.type == 2) {
      if (ad.folder.empty()) {
        *error = "advertisement " + ad.id + ": a package needs a folder";
        return false;
      }
      ad.folder = Resolve(base, ad.folder);
    }
    s->ads.push_back(std::move(ad));
  }

  const json stats = Get<json>(root, "statistics", json::object());
  s->statsTimeShiftMs = Get<int64_t>(stats, "timeShiftMs", 0);
  s->statsStatus = Get<int>(stats, "status", 200);
  if (s->statsStatus < 100 || s->statsStatus > 599) {
    *error = "statistics status must be an HTTP status";
    return false;
  }

  const json update = Get<json>(root, "update", json::object());
  s->updateVersion = Get<std::string>(update, "version", "");
  s->updateThrottleBytesPerSec = Get<int>(update, "throttleBytesPerSec", 0);
  for (const json& j : Get<json>(update, "files", json::array())) {
    UpdateFile f;
    f.name = Get<std::string>(j, "name", "");
    // A file without its own productVersion takes the update's version, which is read before the
    // loop.
    f.productVersion = Get<std::string>(j, "productVersion", s->updateVersion);
    f.installDir = Get<std::string>(j, "installDir", "CURRENTDIR");
    f.localPath = Get<std::string>(j, "localPath", "");
    f.content = Get<std::string>(j, "content", "");
    std::string source = Get<std::string>(j, "source", "");
    // true, "true", "wrong", "none" or false.
    const json digestValue = Get<json>(j, "sha256", json("true"));
    // JSON true maps to "true" and false to "none"; a string is used as written; a number or other
    // kind throws.
    const std::string digest = digestValue.is_boolean()
                                   ? (digestValue.get<bool>() ? "true" : "none")
                                   : digestValue.get<std::string>();
    // "true" sets nothing and leaves the default Digest::kTrue.
    if (digest == "wrong") {
      f.digest = UpdateFile::Digest::kWrong;
    } else if (digest == "none") {
      f.digest = UpdateFile::Digest::kNone;
    } else if (digest != "true") {
      *error = "update file " + f.name + ": sha256 is true, wrong or none";
      return false;
    }
    // The name is checked after the digest, so a bad sha256 is reported first, even when the name
    // is empty.
    if (f.name.empty() || f.name.find_first_of("/\\") != std::string::npos) {
      *error = "every update file needs a plain file name";
      return false;
    }
    // A "source" file, resolved against the scenario's folder, replaces any inline "content".
    if (!source.empty()) {
      bool ok = false;
      f.content = ReadFile(Resolve(base, source), &ok);
      if (!ok) {
        *error = "update file " + f.name + ": cannot read " + source;
        return false;
      }
    }
    s->updateFiles.push_back(std::move(f));
  }

  const json sequences = Get<json>(root, "sequences", json::object());
  // Rejects a "sequences" value that is present but not an object, such as an array.
  if (!sequences.is_object()) {
    *error = "sequences is an object of endpoint to answers";
    return false;
  }
  for (auto it = sequences.begin(); it != sequences.end(); ++it) {
    // operator[] creates the endpoint's entry before parsing; a failure discards the whole parsed
    // scenario anyway.
    if (!ParseSequence(it.value(), &s->sequences[it.key()], error)) {
      *error = "sequence of " + it.key() + ": " + *error;
      return false;
    }
  }
  return true;
}

}  // namespace

// A linear search of the name table; names must match exactly, including case.
bool ParseFaultMode(const std::string& name, FaultMode* mode) {
  static const std::pair<const char*, FaultMode> kModes[] = {
      {"none", FaultMode::kNone},           {"nothing", FaultMode::kNothing},
      {"error", FaultMode::kError},         {"malformed", FaultMode::kMalformed},
      {"truncated", FaultMode::kTruncated}, {"status", FaultMode::kStatus},
      {"hang", FaultMode::kHang},           {"trickle", FaultMode::kTrickle},
  };
  for (const auto& [n, m] : kModes) {
    if (name == n) {
      *mode = m;
      return true;
    }
  }
  return false;
}

// Reverses ParseFaultMode; kNone falls through to "none".
const char* FaultModeName(FaultMode mode) {
  switch (mode) {
    case FaultMode::kNothing: return "nothing";
    case FaultMode::kError: return "error";
    case FaultMode::kMalformed: return "malformed";
    case FaultMode::kTruncated: return "truncated";
    case FaultMode::kStatus: return "status";
    case FaultMode::kHang: return "hang";
    case FaultMode::kTrickle: return "trickle";
    case FaultMode::kNone: break;
  }
  return "none";
}

bool ParseScenario(const std::string& text, const std::string& baseFolder, Scenario* scenario,
                   std::string* error) {
  // With exceptions off, invalid JSON gives a discarded value instead of throwing.
  json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) {
    *error = "the scenario is not valid JSON";
    return false;
  }
  // Parsing into a local keeps the caller's scenario unchanged when any check fails.
  Scenario parsed;
  try {
    if (!ParseAll(root, baseFolder, &parsed, error)) return false;
  } catch (const json::exception& e) {
    *error = std::string("a scenario value has the wrong kind: ") + e.what();
    return false;
  }
  // A scenario with no servers gets one named "main" on any free port, up and without faults.
  if (parsed.servers.empty()) parsed.servers.push_back(ServerSpec{"main"});
  *scenario = std::move(parsed);
  return true;
}

bool ParseFaultJson(const std::string& text, Fault* fault, std::string* error) {
  // Invalid JSON gives a discarded value, which ParseFault rejects as not an object.
  const json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  try {
    return ParseFault(j, fault, error);
  } catch (const json::exception& e) {
    *error = std::string("a fault value has the wrong kind: ") + e.what();
    return false;
  }
}

bool ParseSequenceJson(const std::string& text, std::vector<ScriptedAnswer>* answers,
                       std::string* error) {
  // As in ParseFaultJson, invalid text fails the array check in ParseSequence.
  const json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
  try {
    return ParseSequence(j, answers, error);
  } catch (const json::exception& e) {
    *error = std::string("a sequence value has the wrong kind: ") + e.what();
    return false;
  }
}

bool LoadScenarioFile(const std::string& path, Scenario* scenario, std::string* error) {
  bool ok = false;
  std::string text = ReadFile(path, &ok);
  if (!ok) {
    *error = "cannot read " + path;
    return false;
  }
  // The base is everything before the last slash: "scen/demo.json" gives "scen", "demo.json" gives
  // ".", and "/demo.json" gives an empty base, which Resolve leaves alone, so relative sources
  // then stay relative to the working directory.
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? "." : path.substr(0, slash);
  return ParseScenario(text, base, scenario, error);
}

}  // namespace kavrel::emulator
