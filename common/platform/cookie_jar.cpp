/*
 * Parses cookie expiry dates, reduces a URL to its lowercased host, and keeps cookies as a
 * mutex-guarded list of host, name and value. Set takes the value before the first ';', looks
 * through the remaining attributes for a readable "expires", and then, under the lock, replaces,
 * erases or appends the entry keyed by exact host and name. Get joins every entry of one host in
 * insertion order. Attributes other than "expires" are read past and never stored.
 */
#include "common/platform/cookie_jar.h"

#include <cstddef>

#include "common/platform/ascii.h"

namespace kavrel {

namespace {

// Strips only blanks and tabs from both ends; other whitespace stays.
TextView Trim(TextView t) {
  while (!t.empty() && (t.front() == u' ' || t.front() == u'\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == u' ' || t.back() == u'\t')) t.remove_suffix(1);
  return t;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // January and February count as the last months of the previous year, so a leap day falls at the
  // end of the counted year.
  y -= m <= 2;
  // Rounds toward minus infinity for negative years, so yoe stays in 0..399 and dates before year
  // 0 also count correctly.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year counted from March 1: March maps to 0 and February to 11, using 30.6-day month
  // steps.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// A cursor over the date text; each method moves i_ only past what it accepts, so a failed read
// leaves the position for the next one.
class DateScanner {
 public:
  explicit DateScanner(TextView t) : t_(t) {}
  void SkipSeparators() {
    while (i_ < t_.size() && (t_[i_] == u' ' || t_[i_] == u',' || t_[i_] == u'-')) ++i_;
  }
  TextView Letters() {
    const std::size_t start = i_;
    while (i_ < t_.size() && IsAsciiLetter(t_[i_])) ++i_;
    return t_.substr(start, i_ - start);
  }
  // Reads at most maxDigits digits, so in "22Feb2099" Number(2) stops at 'F' with 22; false when
  // no digit is there, with value 0.
  bool Number(int maxDigits, int& value) {
    int digits = 0;
    value = 0;
    while (i_ < t_.size() && IsAsciiDigit(t_[i_]) && digits < maxDigits) {
      value = value * 10 + (t_[i_] - u'0');
      ++i_;
      ++digits;
    }
    return digits > 0;
  }
  bool Expect(char16_t c) {
    if (i_ < t_.size() && t_[i_] == c) {
      ++i_;
      return true;
    }
    return false;
  }

 private:
  TextView t_;
  std::size_t i_ = 0;
};

}  // namespace

// Expects weekday, day, month name, year, then hh:mm:ss, with any run of ' ', ',' or '-' between
// fields (or none); anything after the seconds, such as "GMT", is ignored and the time is taken as
// UTC.
bool ParseCookieDate(TextView date, std::int64_t& seconds) {
  static const char16_t* const kMonths[] = {u"jan", u"feb", u"mar", u"apr", u"may", u"jun",
                                            u"jul", u"aug", u"sep", u"oct", u"nov", u"dec"};
  DateScanner s(date);
  s.SkipSeparators();
  // The weekday may be absent, since Letters can return an empty view.
  s.Letters();  // the weekday, not checked
  s.SkipSeparators();
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (!s.Number(2, day)) return false;
  s.SkipSeparators();
  const TextView monthName = s.Letters();
  int month = 0;
  // An empty or unknown name matches no entry, leaving month 0 for the check below.
  for (int m = 0; m < 12; ++m)
    if (EqualsIgnoringAsciiCase(monthName, kMonths[m])) month = m + 1;
  if (month == 0) return false;
  s.SkipSeparators();
  if (!s.Number(4, year)) return false;
  s.SkipSeparators();
  if (!s.Number(2, hour) || !s.Expect(u':') || !s.Number(2, minute) || !s.Expect(u':') ||
      !s.Number(2, second))
    return false;
  // Second may be 60; the day is checked only against 1..31, not against the month's length.
  if (day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) return false;
  // "Sun, 22 Feb 2099 08:08:08 GMT" gives 4075430888.
  seconds = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
            hour * 3600 + minute * 60 + second;
  return true;
}

Text CookieHost(const Text& url) {
  TextView rest(url);
  const std::size_t scheme = rest.find(u"://");
  if (scheme != TextView::npos) rest.remove_prefix(scheme + 3);
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != u'/' && rest[end] != u':' && rest[end] != u'?' &&
         rest[end] != u'#')
    ++end;
  Text host;
  for (std::size_t i = 0; i < end; ++i) host += AsciiLower(rest[i]);
  return host;
}

// Returns false only for an empty host or name; storing, replacing, erasing and ignoring an
// already-expired cookie all return true.
bool CookieJar::Set(const Text& url, const Text& name, const Text& data, std::int64_t nowSeconds) {
  const Text host = CookieHost(url);
  if (host.empty() || name.empty()) return false;

  TextView rest(data);
  const std::size_t semicolon = rest.find(u';');
  // With no ';' the whole data, trimmed, is the value.
  const Text value(Trim(rest.substr(0, semicolon)));
  bool expired = false;
  // Each pass drops the text up to the next ';' and reads one attribute; the last readable expires
  // decides, and an unreadable one leaves the cookie kept for the session.
  while (semicolon != TextView::npos && !rest.empty()) {
    const std::size_t cut = rest.find(u';');
    if (cut == TextView::npos) break;
    rest.remove_prefix(cut + 1);
    const TextView attribute = Trim(rest.substr(0, rest.find(u';')));
    const std::size_t equals = attribute.find(u'=');
    if (equals == TextView::npos) continue;
    if (!EqualsIgnoringAsciiCase(Trim(attribute.substr(0, equals)), u"expires")) continue;
    std::int64_t when = 0;
    // An expiry equal to nowSeconds already counts as expired.
    if (ParseCookieDate(attribute.substr(equals + 1), when)) expired = when <= nowSeconds;
  }

  // Parsing is done before the lock, so the lock covers only the list.
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->host == host && it->name == name) {
      // Returning right after erase keeps the invalidated iterator from being used.
      if (expired)
        entries_.erase(it);
      else
        it->value = value;
      return true;
    }
  }
  if (!expired) entries_.push_back({host, name, value});
  return true;
}

// Hosts must match exactly, so a subdomain does not receive its parent's cookies; an unknown host
// gives an empty Text.
Text CookieJar::Get(const Text& url) const {
  const Text host = CookieHost(url);
  Text out;
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Entry& e : entries_) {
    if (e.host != host) continue;
    if (!out.empty()) out += u"; ";
    out += e.name + u"=" + e.value;
  }
  return out;
}

void CookieJar::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.clear();
}

}  // namespace kavrel
