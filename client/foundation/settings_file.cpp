/*
 * Reads and writes single keys of the settings section through the profile-file calls, each under
 * the instance's lock, passing the Enciphered coding through the shared SettingsCipher. A write
 * keeps the lock through enciphering and the length check, so a refused enciphered value leaves
 * the stored one in place.
 */
#include "client/foundation/settings_file.h"

#include "client/foundation/settings_cipher.h"
#include "client/foundation/settings_keys.h"
#include "common/platform/profile_file.h"
#include "common/platform/program_folder.h"

namespace kavrel {

SettingsFile& SettingsFile::Instance() {
  // Never deleted, so it outlives static destruction; the path is fixed by the first call.
  static SettingsFile* instance = new SettingsFile(ProgramFolder() + kSettingsFileName);
  return *instance;
}

SettingsFile::SettingsFile(Text path) : path(std::move(path)) {}

Text SettingsFile::ReadValue(const Text& key, ValueCoding coding) {
  Text stored;
  {
    std::lock_guard<std::mutex> hold(lock);
    stored = GetProfileText(path, kSettingsSection, key, Text());
  }
  return coding == ValueCoding::Enciphered ? Decipher(stored) : stored;
}

int SettingsFile::WriteValue(const Text& key, const Text& value, ValueCoding coding) {
  std::lock_guard<std::mutex> hold(lock);
  if (coding == ValueCoding::Plain)
    return SetProfileText(path, kSettingsSection, key, value) ? 1 : 0;
  // Empty text enciphers to empty, which the next check refuses without writing.
  const Text enciphered = Encipher(value);
  // An enciphered form longer than a read returns could never be deciphered
  // again: keep the stored value instead of replacing it with a broken one.
  if (enciphered.empty() || enciphered.size() > kProfileValueMax) return 0;
  return SetProfileText(path, kSettingsSection, key, enciphered) ? 1 : 0;
}

Text SettingsFile::Encipher(const Text& text) const {
  return SettingsCipher::Instance().Encipher(text);
}
Text SettingsFile::Decipher(const Text& text) const {
  return SettingsCipher::Instance().Decipher(text);
}

}  // namespace kavrel
