#include "client/ads/ad_schedule.h"

#include <cstdint>
#include <limits>

#include "common/text/format.h"

namespace kavrel {

std::int64_t ReadAdNumber(TextView text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == u' ' || text[at] == u'\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
  constexpr std::uint64_t kLimit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  std::uint64_t value = 0;
  for (; at < text.size() && text[at] >= u'0' && text[at] <= u'9'; ++at) {
    if (value > kLimit) continue;  // past the range already: stays there
    value = value * 10 + static_cast<std::uint64_t>(text[at] - u'0');
  }
  if (negative) return value > kLimit ? std::numeric_limits<std::int64_t>::min()
                                      : -static_cast<std::int64_t>(value);
  return value > kLimit ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(value);
}

int RunSchedulePass(std::vector<AdEntry>& entries, const Clock& clock, MessageTarget& target) {
  const std::int64_t now = clock.Now();
  const Text minute = LocalMinuteText(clock);
  int fired = 0;
  for (AdEntry& entry : entries) {
    if (ReadAdNumber(entry.endTime) < now) continue;
    for (AdFeelTime& moment : entry.feelTimes) {
      if (moment.shown || moment.time.find(minute) == Text::npos) continue;
      target.Post(WM_AD_READY, reinterpret_cast<std::uintptr_t>(&entry.showTime),
                  reinterpret_cast<std::intptr_t>(&entry.pagePath));
      moment.shown = 1;
      ++fired;
    }
  }
  return fired;
}

Text LocalMinuteText(const Clock& clock) {
  CalendarTime t;
  if (!clock.LocalTime(clock.Now(), t)) return Text();
  return FormatText(u"%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
}

}  // namespace kavrel
