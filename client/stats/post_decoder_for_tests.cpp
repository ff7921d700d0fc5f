#include "client/stats/post_decoder_for_tests.h"

#include "tools/service-emulator/stats_decoding.h"

namespace kavrel {

// The statistics server's own decoding, as the emulator plays it, with the
// records as the reporter's texts.

bool Base64Decode(const std::string& text, std::string& bytes) {
  bool ok = false;
  bytes = emulator::Base64Decode(text, &ok);
  return ok;
}

bool DecodePostBody(const std::string& body, std::vector<Text>& records) {
  std::string error;
  const auto decoded = emulator::DecodeCollected(body, &error);
  records.clear();
  if (!decoded) return false;
  for (const std::string& record : *decoded) records.push_back(Utf8ToText(record));
  return true;
}

}  // namespace kavrel
