// The decisions of the play flow and of the session pulse, without windows.
//
// Playing a channel: the main window (or the command-line tool) asks
// DecidePlay with the key of the channel the viewer chose. It looks the
// channel up, asks the service for the right to watch it (pcFeeAuth.action),
// deciphers the stream address, examines a paid channel's period and answers
// what to do: play an address, show a refusal, or do nothing. The caller
// then does the visible part (player, playing marks, balloon, message box,
// usage report).
//
// While a channel plays, the main window's pulse timer runs
// SessionPulse::Run every PulsePeriodMs(frequency) milliseconds. It keeps the
// login alive (pcPluse.action), stops a paid channel whose period has run
// out, warns when the period ends within seven days, and counts failing
// pulses: when they reach the login's sign-out rule, the viewer is to be
// signed out.
//
// A paid channel's period is examined once per channel for the whole run:
// ExpiryWarnings::Instance() holds the process-wide set of channels already
// examined. The first examination decides: a channel whose period then ends
// within seven days is warned about; one with more time left is never
// warned about in this run, even when later pulses report less.
//
// Threads: everything here runs on the UI thread (it shares the login
// session, which has no lock) and blocks for at most one request's
// time-outs. ExpiryWarnings alone is safe on any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>

#include "client/service/service_catalog.h"
#include "client/service/service_status.h"
#include "common/platform/clock.h"
#include "common/platform/text.h"

namespace kavrel {

class LoginSession;

// A paid period that ends within this many milliseconds is warned about.
constexpr std::int64_t kExpiryWarningWindowMs = 7LL * 24 * 3600 * 1000;

// The pulse timer's period when the login answer gave no positive
// "frequency": a timer of 0 ms would pulse the service without pause.
constexpr int kFallbackPulsePeriodMs = 60000;

// The fee check's answer: "status" (kFeeStatusMissing when absent), "url"
// (the enciphered stream address) and "time" (remaining paid time in
// milliseconds, as text). Never fails: any text gives an answer.
struct FeeAnswer {
  int status = kFeeStatusMissing;
  Text url;
  Text time;
};
FeeAnswer ReadFeeAnswer(const Text& answer);

// The fee check request for `channel`: the server in use, the device's uuid
// and network address (mac), the channel's group classifyCode, code, id and
// resId.
Text FeeCheckUrl(const Text& server, const Text& uuid, const Channel& channel, const Text& mac);

// What the tray balloon of an ending paid period shows.
struct ExpiryBalloon {
  Text title;                    // the text of "CHANNEL_WILL_LIMIT"
  Text body;                     // "CHANNEL_LIMIT_DATE" with the end date
  std::uint64_t clickParam = 0;  // wParam of WM_OPEN_RENEW_PAGE on a click: the
                                 // channel key's leading digits, saturated
};

// The process-wide record of the channels examined, and the rule that
// decides a warning. Keys are whole channel keys, compared as text, so keys
// of any length (numbers beyond 32 or 64 bits included) stay apart.
class ExpiryWarnings {
 public:
  // The program's set over the system clock: made on first use, never
  // destroyed, never cleared.
  static ExpiryWarnings& Instance();

  explicit ExpiryWarnings(const Clock& clock);
  ExpiryWarnings(const ExpiryWarnings&) = delete;
  ExpiryWarnings& operator=(const ExpiryWarnings&) = delete;

  struct Decision {
    bool warn = false;
    // The local end of the period, "YYYY-MM-DD hh:mm" (now plus the
    // remaining whole seconds); empty when the calendar cannot hold it.
    Text endDate;
  };

  // Examines the paid channel `channelKey` with `remainingMs` left. The
  // first examination of a channel in this run remembers it and warns when
  // the period ends within kExpiryWarningWindowMs (or has ended); every
  // later examination of that channel does not warn.
  Decision Examine(const Text& channelKey, TextView remainingMs);

  // The balloon for `channelKey` when Examine says warn; none otherwise.
  std::optional<ExpiryBalloon> Balloon(const Text& channelKey, TextView remainingMs);

  bool WasExamined(const Text& channelKey) const;

 private:
  const Clock& clock_;
  mutable std::mutex mutex_;
  std::set<Text> examined_;
};

// What to do with the channel the viewer chose.
enum class PlayOutcome {
  kPlay,            // play streamAddress, mark the channel playing, report the view
  kNotSignedIn,     // nobody is signed in: open the login window, then ask again
  kUnknownChannel,  // the key is not in the catalogue: nothing plays, no message
  kNoAnswer,        // the fee check got no answer: nothing plays, no message
  kRefused,         // the service refused (status 2, 3, 5 or none), or the answer held
                    // no stream address: show `message` with the warning icon
  kDeclined,        // status 4: nothing plays, no message
};

const char* PlayOutcomeName(PlayOutcome outcome);

struct PlayDecision {
  PlayOutcome outcome = PlayOutcome::kUnknownChannel;
  int status = 0;         // the fee status as read; 0 when no answer arrived
  ChannelRecord channel;  // null for kNotSignedIn and kUnknownChannel
  Text streamAddress;     // kPlay: the deciphered address for the player
  Text message;           // kRefused: "TV_CHANNEL_INVALID" with the channel name
  Text remainingTime;     // the answer's "time", as sent
  // kPlay of a paid channel (status 1) whose period ends within seven days,
  // the first time in this run: the balloon to show.
  std::optional<ExpiryBalloon> balloon;
  // The channel's group for the usage report; empty when it has none.
  Text groupId;
  Text groupName;
};

// The play flow for `channelKey` up to the player. On kPlay the session
// records the channel (its code and group classifyCode) for the pulse.
// The request goes to the catalogue's current server with its uuid and the
// session's network address, with the service time-outs.
PlayDecision DecidePlay(ServiceCatalog& catalog, LoginSession& session, const Text& channelKey,
                        ExpiryWarnings& warnings = ExpiryWarnings::Instance());

// The pulse timer's period for the login's "frequency": the frequency when
// it is positive, else kFallbackPulsePeriodMs.
int PulsePeriodMs(int frequency);

// What one pulse tells the main window to do.
struct PulseDecision {
  int status = 0;  // the pulse status; kPulseNoAnswer without an answer
  // The playing paid channel has no time left: stop the player and clear
  // the playing marks (no message).
  bool stopPlayback = false;
  // The playing paid channel ends within seven days (first time this run).
  std::optional<ExpiryBalloon> balloon;
  // The failing pulses reached the login's sign-out rule: log the viewer
  // out and show `message` ("LOGIN_DLG_STATEFAIL" with the pulse's message
  // text) with the error icon.
  bool signOut = false;
  Text message;
  int failures = 0;  // consecutive failing pulses, this one included
};

// The session pulse and its failure counter. The main window keeps one for
// the run, resets it at each login and runs it on every pulse tick.
//
// By status: 0 resets the counter and examines the playing channel if it is
// paid; 1 counts a failure, and the counter reaching the session's outRule
// (at least 1) asks for the sign-out and starts the count afresh; any other
// status, a failed request included, changes nothing.
class SessionPulse {
 public:
  SessionPulse(ServiceCatalog& catalog, LoginSession& session,
               ExpiryWarnings& warnings = ExpiryWarnings::Instance());
  SessionPulse(const SessionPulse&) = delete;
  SessionPulse& operator=(const SessionPulse&) = delete;

  // At each login.
  void ResetFailures() { failures_ = 0; }
  int Failures() const { return failures_; }

  // One pulse, with the key of the channel that plays (empty when none).
  PulseDecision Run(const Text& playingChannelKey);

 private:
  ServiceCatalog& catalog_;
  LoginSession& session_;
  ExpiryWarnings& warnings_;
  int failures_ = 0;
};

}  // namespace kavrel
