#include "common/platform/clock.h"

#include <gtest/gtest.h>

namespace kavrel {
namespace {

int DateNumber(int year, int month, int day) { return year * 10000 + month * 100 + day; }

// Today plus 0, 1 or 2 days: month ends, leap years and the turn of the year.
TEST(ClockTest, AddDaysAcrossMonthsAndYears) {
  struct Case {
    int year, month, day, add;
    int want;
  };
  const Case cases[] = {
      {2024, 3, 1, 0, 20240301},  {2024, 12, 31, 1, 20250101}, {2024, 12, 30, 2, 20250101},
      {2024, 2, 28, 1, 20240229}, {2023, 2, 28, 1, 20230301},  {1900, 2, 28, 1, 19000301},
      {2000, 2, 28, 1, 20000229}, {2024, 4, 30, 1, 20240501},  {2024, 1, 31, 2, 20240202},
      {2023, 2, 27, 2, 20230301}, {2024, 13, 5, 1, 20241305},
  };
  for (const Case& c : cases) {
    int y = c.year, m = c.month, d = c.day;
    AddDays(y, m, d, c.add);
    EXPECT_EQ(DateNumber(y, m, d), c.want)
        << c.year << "-" << c.month << "-" << c.day << " + " << c.add;
  }
}

// Calendar conversion both ways, before and after 1970 and across leap days.
TEST(ClockTest, UtcCalendarTimeAndBack) {
  struct Case {
    std::int64_t seconds;
    int date, hour, minute, second;
  };
  const Case cases[] = {
      {0, 19700101, 0, 0, 0},          {-1, 19691231, 23, 59, 59},
      {951782400, 20000229, 0, 0, 0},  {1373281509, 20130708, 11, 5, 9},
      {4075430888, 20990222, 8, 8, 8}, {32535215999, 30001231, 23, 59, 59},
  };
  for (const Case& c : cases) {
    const CalendarTime t = UtcCalendarTime(c.seconds);
    EXPECT_EQ(DateNumber(t.year, t.month, t.day), c.date) << c.seconds;
    EXPECT_EQ(t.hour * 10000 + t.minute * 100 + t.second,
              c.hour * 10000 + c.minute * 100 + c.second)
        << c.seconds;
    EXPECT_EQ(UtcSecondsOf(t.year, t.month, t.day, t.hour, t.minute, t.second), c.seconds);
  }
}

// The manual clock's local time is its UTC time moved by the offset, across
// the turn of the year; outside 1970..3000 nothing converts.
TEST(ClockTest, ManualClockLocalTime) {
  ManualClock tokyo(UtcSecondsOf(2024, 12, 31, 20, 15, 7), 9 * 3600);
  CalendarTime t;
  ASSERT_TRUE(tokyo.LocalTime(tokyo.Now(), t));
  EXPECT_EQ(DateNumber(t.year, t.month, t.day), 20250101);
  EXPECT_EQ(t.hour * 10000 + t.minute * 100 + t.second, 51507);
  tokyo.Advance(-3600);
  EXPECT_EQ(tokyo.Now(), UtcSecondsOf(2024, 12, 31, 19, 15, 7));
  EXPECT_FALSE(tokyo.LocalTime(-1, t));
  EXPECT_FALSE(tokyo.LocalTime(32535216000, t));
  EXPECT_FALSE(ManualClock(0, -3600).LocalTime(0, t)) << "local time before 1970";
}

// The machine's clock gives a local time near its UTC time, and refuses what
// the Windows runtime refuses.
TEST(ClockTest, SystemClockConverts) {
  const Clock& clock = SystemClock();
  const std::int64_t now = clock.Now();
  CalendarTime local;
  ASSERT_TRUE(clock.LocalTime(now, local));
  const std::int64_t asUtc =
      UtcSecondsOf(local.year, local.month, local.day, local.hour, local.minute, local.second);
  EXPECT_LE(asUtc - now, 14 * 3600);  // no zone is further than 14 hours away
  EXPECT_GE(asUtc - now, -12 * 3600);
  EXPECT_FALSE(clock.LocalTime(32535216000 + 86400, local));
}

}  // namespace
}  // namespace kavrel
