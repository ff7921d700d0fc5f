// TextTable: every user-visible text by key, from the language file
// <program folder>languages\language.xml (or a file a tool names).
//
// The file's top element is LANGUAGE; each of its children is one entry whose
// tag name is the key (compared exactly) and whose text content is the text.
// The file may be in any encoding XmlDocument::LoadFile reads.
//
// There is no cache: every Lookup reads and indexes the whole file afresh, so
// a replaced language file takes effect at once. Lookup shares nothing
// between calls and may run on any thread at the same time. The instance is
// made on first use (on the main thread at start-up) and never destroyed.
#pragma once

#include <mutex>

#include "common/platform/text.h"

namespace kavrel {

class TextTable {
 public:
  static TextTable& Instance();

  // The entry's text; the empty text when the program folder, the file, the
  // LANGUAGE element or the entry is missing, or the entry has child
  // elements. Never fails otherwise.
  Text Lookup(TextView key) const;

  // Reads the texts from the file `path` from now on instead of the program
  // folder's; the empty text goes back to the program folder's. For tools
  // that are told which language file to use; the client never calls it.
  // Safe on any thread.
  void UseFile(const Text& path);

 private:
  TextTable() = default;
  Text FilePath() const;

  mutable std::mutex mutex_;  // guards file_
  Text file_;
};

}  // namespace kavrel
