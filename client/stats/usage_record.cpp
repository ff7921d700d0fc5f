/*
 * Formats the header and the event bodies of usage records as text and joins them into one record
 * cut to a character limit; nothing here reads a clock or keeps state.
 */
#include "client/stats/usage_record.h"

#include "common/text/format.h"

namespace kavrel {

namespace {

// The cast keeps the value modulo 2^32, so -1 prints as 4294967295 and 0x100000005 as 5.
std::uint32_t Low32(std::int64_t value) { return static_cast<std::uint32_t>(value); }

}  // namespace

Text FormatRecordTime(const CalendarTime& t) {
  return Format(u"%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
}

Text FormatRecordHeader(const Text& macText, const Text& osName, const CalendarTime& time) {
  return FormatText(u"{\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\",\"%s\"}", kUsageTerminal, macText,
                    kUsageSystemFamily, osName, kUsageLocale, FormatRecordTime(time),
                    kUsageHeaderVersion);
}

Text LaunchBody() {
  return Format(u"{\"00006\",{\"%s\",\"%s\",\"%s\"}}", kUsageProductId, kClientVersion,
                kUsageLanguage);
}

Text LaunchTimingBody(std::int64_t secondsSinceLaunch) {
  return Format(u"{\"06001\",{\"%s\",\"%s\",\"%s\",\"%u\"}}", kUsageProductId, kClientVersion,
                kUsageLanguage, Low32(secondsSinceLaunch));
}

Text ServerReachedBody(std::int64_t secondsSinceCreation) {
  return Format(u"{\"02008\",{\"%s\",\"%u\"}}", kUsageProductId, Low32(secondsSinceCreation));
}

Text ChannelViewBody(std::int32_t code, const Text& channelKey, const Text& channelName,
                     std::int64_t secondsWatched, const Text& groupId, const Text& groupName) {
  return Format(u"{\"02011\",{\"%d\",\"%s\",\"%s\",\"%s\",\"%u\",\"%s\",\"%s\"}}", code,
                kUsageProductId, channelKey, channelName, Low32(secondsWatched), groupId,
                groupName);
}

Text ExitBody() {
  return Format(u"{\"00007\",{\"%s\",\"%s\",\"%s\"}}", kUsageProductId, kClientVersion,
                kUsageLanguage);
}

void LimitRecordLength(Text& record) {
  if (record.size() <= kMaxRecordLength) return;
  std::size_t length = kMaxRecordLength;
  // Keep a surrogate pair whole: drop its high half rather than split it.
  const char16_t last = record[length - 1];
  // With 8,190 plain characters followed by an emoji, index 8,190 holds the high half of the pair;
  // it is dropped, so the record ends at 8,190 characters, one under the limit.
  if (last >= 0xD800 && last <= 0xDBFF) --length;
  record.resize(length);
}

Text MakeRecord(const Text& header, const Text& body) {
  Text record;
  // Three more characters for the two braces and the comma.
  record.reserve(header.size() + body.size() + 3);
  record += u'{';
  record += header;
  record += u',';
  record += body;
  record += u'}';
  // The cut is made after the closing brace is added, so a record that is cut loses its closing
  // brace.
  LimitRecordLength(record);
  return record;
}

}  // namespace kavrel
