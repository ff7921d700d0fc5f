// SettingsFile: the single gateway to the client's config.ini.
//
// Reads and writes one key of section [KAVREL] at a time through the
// profile-file seam, enciphering or deciphering with SettingsCipher when the
// caller asks for the enciphered coding.
//
// Nothing is cached: a value written is seen by the next read. One lock per
// instance serialises the file access (the profile read only; the whole
// write, enciphering included), so the instance may be used from any thread.
#pragma once

#include <mutex>

#include "common/platform/text.h"

namespace kavrel {

// How a value is stored: as written, or as its SettingsCipher text. A key is
// always read in the coding it is written in.
enum class ValueCoding { Plain, Enciphered };

class SettingsFile {
 public:
  // The process-wide instance over ProgramFolder() + "config.ini" (the folder
  // is taken once, on the first call). Made on first use, never destroyed.
  static SettingsFile& Instance();

  // An instance over another file (the settings tool, tests).
  explicit SettingsFile(Text path);
  SettingsFile(const SettingsFile&) = delete;
  SettingsFile& operator=(const SettingsFile&) = delete;

  // The key's value, at most 1,023 characters as stored; deciphered when
  // `coding` is Enciphered (a stored text that is no cipher text then reads
  // as empty). A missing file or key answers the empty text in both codings.
  Text ReadValue(const Text& key, ValueCoding coding);

  // Writes the value in `coding`. Answers nonzero on success; 0 when the
  // platform refuses the write, and 0 without writing when the enciphered
  // form is empty or too long to read back (callers that must clear a key
  // write the empty text Plain).
  int WriteValue(const Text& key, const Text& value, ValueCoding coding);

  Text Encipher(const Text& text) const;
  Text Decipher(const Text& text) const;

  const Text& Path() const { return path; }

 private:
  std::mutex lock;
  Text path;
};

}  // namespace kavrel
