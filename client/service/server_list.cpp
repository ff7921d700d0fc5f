/*
 * Turns separator-ended settings values into the service server list and the player authorisation
 * entries. Both split with unended trailing text dropped, and ReadServerList first deciphers the
 * server key from the given or shared settings file.
 */
#include "client/service/server_list.h"

#include <utility>

#include "client/foundation/settings_file.h"
#include "client/foundation/settings_keys.h"
#include "client/foundation/settings_values.h"

namespace kavrel {

namespace {
constexpr std::size_t kPlayerAuthEntries = 3;
}  // namespace

std::vector<Text> ParseServerList(const Text& value) {
  // The list ends at its first empty entry.
  std::vector<Text> servers;
  for (Text& entry : SplitSettingsValue(value, UnendedPart::kDropped)) {
    // An empty entry ends the list even if later ones are filled, and at most kMaxServers are
    // kept: "A<EOF><EOF>C<EOF>" yields only A.
    if (entry.empty() || servers.size() == kMaxServers) break;
    servers.push_back(std::move(entry));
  }
  return servers;
}

std::vector<Text> ReadServerList(SettingsFile& settings) {
  return ParseServerList(settings.ReadValue(kServerUrlKey, ValueCoding::Enciphered));
}

std::vector<Text> ReadServerList() { return ReadServerList(SettingsFile::Instance()); }

Text PlayerAuthEntry(const Text& value, std::size_t index) {
  // All three entries or none.
  const std::vector<Text> entries = SplitSettingsValue(value, UnendedPart::kDropped);
  // The size check makes even index 0 empty for "P0<EOF>P1<EOF>P2", whose third entry has no
  // separator and is dropped.
  if (entries.size() < kPlayerAuthEntries || index >= kPlayerAuthEntries) return Text();
  return entries[index];
}

}  // namespace kavrel
