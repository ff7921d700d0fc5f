#include "common/text/text_table.h"

#include "common/platform/program_folder.h"
#include "common/xml/xml_document.h"

namespace kavrel {
TextTable& TextTable::Instance() {
  // Made on first use and never destroyed, so no thread can outlive it.
  static TextTable* const instance = new TextTable();
  return *instance;
}

void TextTable::UseFile(const Text& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  file_ = path;
}

Text TextTable::FilePath() const {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!file_.empty()) return file_;
  }
  const Text folder = ProgramFolder();
  if (folder.empty()) return Text();
  // The folder ends in the platform's separator; the same one joins the rest.
  const char16_t separator = folder.back();
  return folder + u"languages" + separator + u"language.xml";
}

Text TextTable::Lookup(TextView key) const {
  XmlDocument document;
  const Text path = FilePath();
  if (path.empty()) return Text();
  // A missing or unreadable file leaves an empty document; the finds below
  // then fail and the lookup answers the empty text.
  document.LoadFile(path);
  document.ResetMainPosition();
  if (!document.FindElement(u"LANGUAGE")) return Text();
  if (key.empty() || !document.FindChildElement(key)) return Text();
  document.EnterElement();
  return document.ElementText();
}

}  // namespace kavrel
