#include "client/service/service_clock.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

// The guide asks for today plus 0, 1 or 2 days: month ends, leap years and
// the turn of the year.
TEST(ServiceClockTest, AddDaysAcrossMonthsAndYears) {
  struct Case {
    int year, month, day, add;
    int wantYear, wantMonth, wantDay;
  };
  const Case cases[] = {
      {2024, 3, 1, 0, 2024, 3, 1},     {2024, 12, 31, 1, 2025, 1, 1},
      {2024, 12, 30, 2, 2025, 1, 1},   {2024, 2, 28, 1, 2024, 2, 29},
      {2023, 2, 28, 1, 2023, 3, 1},    {1900, 2, 28, 1, 1900, 3, 1},
      {2000, 2, 28, 1, 2000, 2, 29},   {2024, 4, 30, 1, 2024, 5, 1},
      {2024, 1, 31, 2, 2024, 2, 2},    {2023, 2, 27, 2, 2023, 3, 1},
  };
  for (const Case& c : cases) {
    int y = c.year, m = c.month, d = c.day;
    AddDays(y, m, d, c.add);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.wantYear * 10000 + c.wantMonth * 100 + c.wantDay)
        << c.year << "-" << c.month << "-" << c.day << " + " << c.add;
  }
}

// The manual clock's local time is its UTC time moved by the offset, across
// the day, month and year boundaries.
TEST(ServiceClockTest, ManualClockLocalTime) {
  const ManualServiceClock tokyo(UtcSecondsOf(2024, 12, 31, 20, 15, 7), 9 * 3600);
  LocalDateTime t;
  ASSERT_TRUE(tokyo.LocalTime(tokyo.Now(), t));
  EXPECT_EQ(t.year, 2025);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 5);
  EXPECT_EQ(t.minute, 15);
  EXPECT_EQ(t.second, 7);
  ASSERT_TRUE(tokyo.LocalTime(UtcSecondsOf(2024, 2, 28, 23, 0, 0) - 9 * 3600 + 86400, t));
  EXPECT_EQ(t.month * 100 + t.day, 229);
  EXPECT_FALSE(tokyo.LocalTime(-1, t));
  EXPECT_EQ(UtcSecondsOf(1970, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(UtcSecondsOf(2099, 2, 22, 8, 8, 8), 4075430888);
}

// The machine's clock gives a local time near its UTC time.
TEST(ServiceClockTest, SystemClockConverts) {
  const ServiceClock& clock = SystemServiceClock();
  const std::int64_t now = clock.Now();
  LocalDateTime local;
  ASSERT_TRUE(clock.LocalTime(now, local));
  const std::int64_t asUtc =
      UtcSecondsOf(local.year, local.month, local.day, local.hour, local.minute, local.second);
  EXPECT_LE(asUtc - now, 14 * 3600);  // no zone is further than 14 hours away
  EXPECT_GE(asUtc - now, -12 * 3600);
}

}  // namespace
}  // namespace kavrel
