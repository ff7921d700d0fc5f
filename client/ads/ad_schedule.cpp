/*
 * Fires timed advertisement moments: each pass takes the clock's UTC seconds and its local minute
 * text, skips entries that have ended, and posts one WM_AD_READY per unshown moment matching the
 * minute. It then marks that moment so later passes skip it.
 */
#include "client/ads/ad_schedule.h"

#include <cstdint>
#include <limits>

#include "common/text/decimal_text.h"
#include "common/text/format.h"

namespace kavrel {

int RunSchedulePass(std::vector<AdEntry>& entries, const Clock& clock, MessageTarget& target) {
  const std::int64_t now = clock.Now();
  const Text minute = LocalMinuteText(clock);
  int fired = 0;
  for (AdEntry& entry : entries) {
    if (ReadDecimalInt64(entry.endTime) < now) continue;
    for (AdFeelTime& moment : entry.feelTimes) {
      // Containment rather than equality lets a moment written with seconds, such as "2026-12-11
      // 23:32:00", match the minute "2026-12-11 23:32".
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
