#include "client/service/play_flow.h"

#include <limits>

#include "client/foundation/stream_cipher.h"
#include "client/service/http_get.h"
#include "client/service/login_session.h"
#include "client/service/service_endpoint.h"
#include "common/text/decimal_text.h"
#include "common/text/format.h"
#include "common/text/text_table.h"
#include "common/xml/xml_document.h"

namespace kavrel {

namespace {

constexpr char16_t kEndDateFormat[] = u"%04d-%02d-%02d %02d:%02d";

Text Lookup(const char16_t* key) { return TextTable::Instance().Lookup(key); }

// The message of a refused channel.
Text ChannelInvalidText(const Channel& channel) {
  return FormatText(Lookup(u"TV_CHANNEL_INVALID"), channel.name);
}

}  // namespace

FeeAnswer ReadFeeAnswer(const Text& answer) {
  FeeAnswer fee;
  XmlDocument doc(answer);
  if (!doc.FindElement()) return fee;
  // Each lookup continues after the child found before it.
  if (doc.FindChildElement(u"status")) fee.status = ReadDecimalInt32(doc.ChildElementTextView());
  if (doc.FindChildElement(u"url")) fee.url = doc.ChildElementTextView();
  if (doc.FindChildElement(u"time")) fee.time = doc.ChildElementTextView();
  return fee;
}

Text FeeCheckUrl(const Text& server, const Text& uuid, const Channel& channel, const Text& mac) {
  return FormatText(endpoint::kFeeCheck, server, uuid, channel.classifyCode, channel.code,
                    channel.id, channel.resId, mac);
}

ExpiryWarnings& ExpiryWarnings::Instance() {
  static ExpiryWarnings* instance = new ExpiryWarnings(SystemClock());
  return *instance;
}

ExpiryWarnings::ExpiryWarnings(const Clock& clock) : clock_(clock) {}

ExpiryWarnings::Decision ExpiryWarnings::Examine(const Text& channelKey, TextView remainingMs) {
  Decision decision;
  const std::int64_t remaining = ReadDecimalInt64(remainingMs);
  // Whole seconds of the remaining time; the end is kept within the range
  // of the clock's seconds whatever the service sent.
  const std::int64_t now = clock_.Now();
  const std::int64_t seconds = remaining / 1000;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  const std::int64_t end = seconds > 0 && now > kMax - seconds   ? kMax
                           : seconds < 0 && now < kMin - seconds ? kMin
                                                                 : now + seconds;
  CalendarTime local;
  if (clock_.LocalTime(end, local))
    decision.endDate =
        FormatText(kEndDateFormat, local.year, local.month, local.day, local.hour, local.minute);

  // The first examination of a channel decides for the whole run.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!examined_.insert(channelKey).second) return decision;
  decision.warn = remaining <= kExpiryWarningWindowMs;
  return decision;
}

std::optional<ExpiryBalloon> ExpiryWarnings::Balloon(const Text& channelKey, TextView remainingMs) {
  const Decision decision = Examine(channelKey, remainingMs);
  if (!decision.warn) return std::nullopt;
  ExpiryBalloon balloon;
  balloon.title = Lookup(u"CHANNEL_WILL_LIMIT");
  balloon.body = FormatText(Lookup(u"CHANNEL_LIMIT_DATE"), decision.endDate);
  // The key's leading digits; the main window ignores the value on the click.
  ReadDecimalDigits(channelKey, balloon.clickParam);
  return balloon;
}

bool ExpiryWarnings::WasExamined(const Text& channelKey) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return examined_.count(channelKey) != 0;
}

const char* PlayOutcomeName(PlayOutcome outcome) {
  switch (outcome) {
    case PlayOutcome::kPlay: return "play";
    case PlayOutcome::kNotSignedIn: return "not-signed-in";
    case PlayOutcome::kUnknownChannel: return "unknown-channel";
    case PlayOutcome::kNoAnswer: return "no-answer";
    case PlayOutcome::kRefused: return "refused";
    case PlayOutcome::kDeclined: return "declined";
  }
  return "unknown";
}

PlayDecision DecidePlay(ServiceCatalog& catalog, LoginSession& session, const Text& channelKey,
                        ExpiryWarnings& warnings) {
  PlayDecision decision;
  if (!session.IsSignedIn()) {
    decision.outcome = PlayOutcome::kNotSignedIn;
    return decision;
  }
  decision.channel = catalog.FindChannel(channelKey);
  if (!decision.channel) {
    decision.outcome = PlayOutcome::kUnknownChannel;
    return decision;
  }
  const Channel& channel = *decision.channel;

  const Text url = FeeCheckUrl(catalog.currentServer(), catalog.uuid(), channel, session.Mac());
  Text answer, error;
  if (!HttpGetText(url, answer, error)) {
    decision.outcome = PlayOutcome::kNoAnswer;
    return decision;
  }
  const FeeAnswer fee = ReadFeeAnswer(answer);
  decision.status = fee.status;
  decision.remainingTime = fee.time;

  switch (fee.status) {
    case kFeeNotBought:
    case kFeeNoRight:
    case kFeePeriodOver:
      decision.outcome = PlayOutcome::kRefused;
      decision.message = ChannelInvalidText(channel);
      return decision;
    case kFeeSilentRefusal: decision.outcome = PlayOutcome::kDeclined; return decision;
    default: break;  // kFeeMayWatch, and any status the service does not define, play
  }

  decision.streamAddress = DecodeStreamAddress(fee.url);
  if (decision.streamAddress.empty()) {
    // An answer that lets the channel play but carries no address the
    // player could use: the viewer learns that it cannot be played.
    decision.outcome = PlayOutcome::kRefused;
    decision.message = ChannelInvalidText(channel);
    return decision;
  }
  if (fee.status == kFeeMayWatch && channel.isCharge != 0)
    decision.balloon = warnings.Balloon(channel.key, fee.time);

  session.SetTvCode(channel.code);
  session.SetClassifyCode(channel.classifyCode);
  if (GroupRecord group = catalog.GroupOfChannel(channel.key)) {
    decision.groupId = group->id;
    decision.groupName = group->name;
  }
  decision.outcome = PlayOutcome::kPlay;
  return decision;
}

int PulsePeriodMs(int frequency) { return frequency > 0 ? frequency : kFallbackPulsePeriodMs; }

SessionPulse::SessionPulse(ServiceCatalog& catalog, LoginSession& session, ExpiryWarnings& warnings)
    : catalog_(catalog), session_(session), warnings_(warnings) {}

PulseDecision SessionPulse::Run(const Text& playingChannelKey) {
  PulseDecision decision;
  Text error;
  decision.status = session_.Pulse(error);
  switch (decision.status) {
    case kPulseOk: {
      failures_ = 0;
      if (playingChannelKey.empty()) break;
      ChannelRecord channel = catalog_.FindChannel(playingChannelKey);
      if (!channel || channel->isCharge == 0) break;
      // No time left (an empty or unreadable time reads as none): stop. A
      // negative time is a period that has ended as well.
      if (ReadDecimalInt64(session_.PulseTime()) <= 0) {
        decision.stopPlayback = true;
        break;
      }
      decision.balloon = warnings_.Balloon(channel->key, session_.PulseTime());
      break;
    }
    case kPulseFailing: {
      ++failures_;
      const int limit = session_.OutRule() > 0 ? session_.OutRule() : 1;
      if (failures_ >= limit) {
        decision.signOut = true;
        decision.message = FormatText(Lookup(u"LOGIN_DLG_STATEFAIL"), error);
      }
      break;
    }
    default: break;  // no answer, or a status the service does not define
  }
  decision.failures = failures_;
  if (decision.signOut) failures_ = 0;  // the next login counts afresh
  return decision;
}

}  // namespace kavrel
