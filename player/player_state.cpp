/*
 * Holds the player's display and playback decisions apart from any window or engine. The control
 * feeds events and failures into PlayerState, which keeps the phase, the failure reason and the
 * times of the last change and the last volume change. The drawing code then asks StateLine,
 * ShowsChannelName and VolumeLine what to show at a given tick. Free functions pick the language
 * texts, the reconnect delay, the presenter and the kind of a stream address.
 */
#include "player/player_state.h"

#include "common/platform/ascii.h"

namespace kavrel::player {
namespace {

const Texts kEnglish = {
    u"Connecting…",
    u"Playing",
    u"Reconnecting…",
    u"Stopped",
    u"Stream ended",
    u"Volume",
    u"Muted",
    {u"", u"No stream address", u"This stream address cannot be played", u"Stream not found",
     u"Network error: the stream cannot be reached", u"The stream cannot be decoded",
     u"Video cannot be shown on this computer",
     u"Too many channel changes: restart the program to play again"},
};

const Texts kKorean = {
    u"연결 중…",
    u"재생 중",
    u"다시 연결하는 중…",
    u"정지",
    u"방송이 끝났습니다",
    u"음량",
    u"음소거",
    {u"", u"방송 주소가 없습니다", u"재생할 수 없는 방송 주소입니다", u"방송을 찾을 수 없습니다",
     u"네트워크 오류: 방송에 연결할 수 없습니다", u"방송을 해독할 수 없습니다",
     u"이 컴퓨터에서는 영상을 표시할 수 없습니다",
     u"채널을 너무 많이 바꾸었습니다: 다시 재생하려면 프로그램을 다시 시작하십시오"},
};

// Only the text is lowered, so every prefix passed here must already be lower-case ASCII.
bool StartsWithNoCase(std::u16string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (AsciiLower(text[i]) != static_cast<char16_t>(prefix[i])) return false;
  }
  return true;
}

}  // namespace

const Texts& TextsFor(std::u16string_view language) {
  // Any language starting with "ko", such as "ko_KR" or "KO", gets Korean; everything else,
  // including empty, gets English.
  return StartsWithNoCase(language, "ko") ? kKorean : kEnglish;
}

void PlayerState::Apply(Event event, std::uint32_t now) {
  const Phase before = phase_;
  switch (event) {
    case Event::kPlay:
      phase_ = Phase::kOpening;
      failure_ = Failure::kNone;
      ended_ = false;
      break;
    case Event::kStop:
      phase_ = Phase::kIdle;
      failure_ = Failure::kNone;
      ended_ = false;
      break;
    case Event::kFirstFrame:
    case Event::kStreamResumed:
      // A first frame or resumed stream outside opening or reconnecting, say after stop or an
      // error, changes nothing.
      if (phase_ == Phase::kOpening || phase_ == Phase::kReconnecting) phase_ = Phase::kPlaying;
      break;
    case Event::kStreamDropped:
      if (phase_ == Phase::kOpening || phase_ == Phase::kPlaying) phase_ = Phase::kReconnecting;
      break;
    // From error or idle the event is ignored, so an error page is not replaced by the ended
    // state.
    case Event::kEnded:
      // The last picture stays; the stream no longer keeps the screen awake.
      if (Busy()) {
        phase_ = Phase::kIdle;
        ended_ = true;
      }
      break;
  }
  // Play always restarts the overlay timer, even when the phase was already opening, so replaying
  // shows the channel name again.
  if (phase_ != before || event == Event::kPlay) changedAt_ = now;
}

void PlayerState::Fail(Failure failure, std::uint32_t now) {
  // A failure after stop belongs to the stream that was stopped.
  if (phase_ == Phase::kIdle && !ended_) return;
  // The first failure's reason is kept; later ones are dropped until play or stop.
  if (phase_ == Phase::kError) return;
  phase_ = Phase::kError;
  failure_ = failure;
  changedAt_ = now;
}

void PlayerState::ShowVolume(int percent, bool muted, std::uint32_t now) {
  volume_ = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  muted_ = muted;
  volumeShown_ = true;
  volumeAt_ = now;
}

std::u16string PlayerState::StateLine(const Texts& texts, std::uint32_t now) const {
  switch (phase_) {
    case Phase::kOpening: return texts.connecting;
    case Phase::kReconnecting: return texts.reconnecting;
    // Failure kNone maps to the empty first entry of the failures list.
    case Phase::kError: return texts.failures[static_cast<int>(failure_)];
    case Phase::kPlaying:
      // With a change at 2000 and 4000 ms of overlay, the line shows at 5999 and is empty at 6000.
      return Within(changedAt_, kOverlayMilliseconds, now) ? texts.playing : u"";
    case Phase::kIdle:
      if (ended_) return texts.ended;
      return u"";
  }
  return u"";
}

bool PlayerState::ShowsChannelName(std::uint32_t now) const {
  if (phase_ == Phase::kIdle) return ended_;
  if (phase_ == Phase::kPlaying) return Within(changedAt_, kOverlayMilliseconds, now);
  return true;
}

std::u16string PlayerState::VolumeLine(const Texts& texts, std::uint32_t now) const {
  if (!volumeShown_ || !Within(volumeAt_, kVolumeMilliseconds, now)) return u"";
  if (muted_) return texts.muted;
  std::u16string line = texts.volume;
  line += u' ';
  const std::string digits = std::to_string(volume_);
  // The digits are ASCII, so widening each char is exact: 55 gives "Volume 55%".
  for (char c : digits) line += static_cast<char16_t>(c);
  line += u'%';
  return line;
}

int ReconnectDelayMilliseconds(int attempt) {
  // 0.25 + 0.5 + 1 + 2 + 4 = 7.75 s in all.
  static constexpr int kDelays[] = {250, 500, 1000, 2000, 4000};
  // The valid attempts are 0 to 4; attempt 5 or any negative value gives -1, which ends
  // reconnecting.
  if (attempt < 0 || attempt >= static_cast<int>(sizeof kDelays / sizeof kDelays[0])) return -1;
  return kDelays[attempt];
}

PresenterKind ChoosePresenter(std::string_view setting, bool underWine) {
  // The setting is lowered first, so "SwapChain" counts as "swapchain".
  const std::string lower = LowerAscii(setting);
  if (lower == "gdi") return PresenterKind::kGdiReadback;
  if (lower == "swapchain") return PresenterKind::kSwapChain;
  return underWine ? PresenterKind::kGdiReadback : PresenterKind::kSwapChain;
}

AddressKind ClassifyAddress(std::u16string_view address) {
  size_t start = 0;
  while (start < address.size() && (address[start] == u' ' || address[start] == u'\t')) ++start;
  address.remove_prefix(start);
  if (address.empty()) return AddressKind::kEmpty;
  // The scheme must carry both slashes, so "http:/" falls through to unsupported.
  if (StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://"))
    return AddressKind::kHttp;
  if (StartsWithNoCase(address, "file:")) return AddressKind::kLocalFile;
  // A drive path ("C:\...") or a UNC path.
  if (address.size() >= 3 && address[1] == u':' && (address[2] == u'\\' || address[2] == u'/')) {
    return AddressKind::kLocalFile;
  }
  if (StartsWithNoCase(address, "\\\\")) return AddressKind::kLocalFile;
  return AddressKind::kUnsupported;
}

}  // namespace kavrel::player
