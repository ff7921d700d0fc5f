#include "client/foundation/settings_cipher.h"

#include <string>

#include "client/foundation/cipher_keys.h"
#include "client/foundation/key_wrap.h"
#include "common/platform/code_page.h"
#include "common/text/hex_text.h"

namespace kavrel {
namespace {

// The system converts into a zero-filled buffer of 1,024 bytes: at most 1,023
// bytes of text, ended by the first zero byte.
constexpr size_t kAnsiBufferBytes = 1024;

std::string AnsiBytes(const Text& text) {
  std::string bytes = TextToBytes(text, kCodePageAnsi);
  const size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  if (bytes.size() > kAnsiBufferBytes - 1) bytes.resize(kAnsiBufferBytes - 1);
  return bytes;
}

}  // namespace

SettingsCipher& SettingsCipher::Instance() {
  static SettingsCipher* instance = new SettingsCipher();
  return *instance;
}

Text SettingsCipher::Encipher(const Text& text) const {
  std::string bytes = AnsiBytes(text);
  if (bytes.empty()) return Text();
  bytes.resize((bytes.size() + 7) / 8 * 8, '\0');
  const CipherKey kek = SettingsKeyEncryptionKey();
  return AsciiToText(BytesToHex(KeyWrap(kek.data(), bytes), HexCase::kUpper));
}

Text SettingsCipher::Decipher(const Text& text) const {
  if (text.empty()) return Text();
  // A valid value is ASCII digits only, so any other character fails below.
  const std::string digits = TextToBytes(text, kCodePageAnsi);
  if (digits.size() < 32 || digits.size() % 16 != 0) return Text();
  std::string wrapped;
  if (!HexToBytes(digits, wrapped)) return Text();
  const CipherKey kek = SettingsKeyEncryptionKey();
  std::string plain;
  if (!KeyUnwrap(kek.data(), wrapped, plain)) return Text();
  const size_t zero = plain.find('\0');
  if (zero != std::string::npos) plain.resize(zero);
  return BytesToText(plain, kCodePageAnsi);
}

}  // namespace kavrel
