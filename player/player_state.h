// What the player shows and answers, decided apart from the window and the
// media engine: the playback state that follows each event, the overlay
// (channel name and a state line, shown for a few seconds after a change),
// the busy answer of the state query, the presenter choice and the back-off
// of a dropped stream. Plain data, no Windows types; used on the control's
// window thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kavrel::player {

enum class Phase {
  kIdle,          // nothing plays: the idle page
  kOpening,       // play requested, no picture yet
  kPlaying,       // frames arrive
  kReconnecting,  // the stream dropped; it is being reopened
  kError,         // the stream failed; the error page until the next play or stop
};

// Why a stream failed, for the state line.
enum class Failure {
  kNone,
  kNoAddress,      // play without an address
  kUnsupported,    // an address scheme the player cannot open
  kNotFound,       // the server answered 404 (or another 4xx)
  kNetwork,        // no connection, or the stream dropped for good
  kUndecodable,    // the engine could not read or decode the data
  kNoVideoDevice,  // the engine or Direct3D could not be started
  kNoResources,    // the process has no room left for another engine
};

// The events the control feeds in, from the dispatch calls, the media
// engine (through window messages) and the HTTP byte stream.
enum class Event {
  kPlay,
  kStop,
  kFirstFrame,
  kStreamDropped,
  kStreamResumed,
  kEnded,
};

// The overlay texts of one language: "en_US" (the default) or "ko_KR".
struct Texts {
  const char16_t* connecting;
  const char16_t* playing;
  const char16_t* reconnecting;
  const char16_t* stopped;
  const char16_t* ended;
  const char16_t* volume;  // followed by " NN%"
  const char16_t* muted;
  const char16_t* failures[8];  // by Failure
};
const Texts& TextsFor(std::u16string_view language);

// How long the overlay stays after a change.
constexpr std::uint32_t kOverlayMilliseconds = 4000;
// How long the volume line stays after a wheel turn or M.
constexpr std::uint32_t kVolumeMilliseconds = 2000;

class PlayerState {
 public:
  Phase phase() const { return phase_; }
  Failure failure() const { return failure_; }
  // Selector 2 of the state query: non-zero while a stream plays (opening,
  // playing or reconnecting), so no screen saver interrupts it.
  bool Busy() const {
    return phase_ == Phase::kOpening || phase_ == Phase::kPlaying || phase_ == Phase::kReconnecting;
  }

  // Applies one event at `now` (milliseconds of any steady clock).
  void Apply(Event event, std::uint32_t now);
  void Fail(Failure failure, std::uint32_t now);
  // A volume change (0..100) or mute shows the volume line for a while.
  void ShowVolume(int percent, bool muted, std::uint32_t now);

  // The state line to draw now (empty when the overlay has timed out, except
  // while opening, reconnecting or failed, which stay shown).
  std::u16string StateLine(const Texts& texts, std::uint32_t now) const;
  // Whether the channel name is drawn now.
  bool ShowsChannelName(std::uint32_t now) const;
  // The volume line, empty once it timed out.
  std::u16string VolumeLine(const Texts& texts, std::uint32_t now) const;

 private:
  static bool Within(std::uint32_t since, std::uint32_t span, std::uint32_t now) {
    return now - since < span;
  }

  Phase phase_ = Phase::kIdle;
  Failure failure_ = Failure::kNone;
  std::uint32_t changedAt_ = 0;
  std::uint32_t volumeAt_ = 0;
  bool volumeShown_ = false;
  int volume_ = 100;
  bool muted_ = false;
  bool ended_ = false;
};

// The wait before reconnect attempt `attempt` (0 first) of a dropped stream,
// or -1 when the player gives up. The whole schedule stays under ten
// seconds, so a server that comes back within it is picked up again.
int ReconnectDelayMilliseconds(int attempt);

// Which presenter draws the picture. The swap chain is the efficient way on
// Windows; under Wine a swap chain on a child window stays black, so the
// picture is read back and drawn with GDI there. `setting` forces either
// ("gdi" or "swapchain"); anything else lets the platform decide.
enum class PresenterKind { kSwapChain, kGdiReadback };
PresenterKind ChoosePresenter(std::string_view setting, bool underWine);

// The kind of a stream address.
enum class AddressKind { kEmpty, kHttp, kLocalFile, kUnsupported };
AddressKind ClassifyAddress(std::u16string_view address);

}  // namespace kavrel::player
