#include <algorithm>

#include "common/xml/xml_document.h"
#include "common/xml/xml_scanner.h"
#include "updater/update_files.h"

namespace kavrel {
namespace {

Text Trimmed(Text t) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  size_t b = 0, e = t.size();
  while (b < e && blank(t[b])) ++b;
  while (e > b && blank(t[e - 1])) --e;
  return t.substr(b, e - b);
}

// The element's whole text content, as the DOM document gives it: the text
// of the element and of every element inside it, in document order
// ("a<i>x</i>.dll" reads "ax.dll"), with references decoded and CDATA
// sections taken as they stand.
Text WholeText(const XmlDocument& doc, std::int32_t index) {
  const ElementRecord& r = doc.Record(index);
  if (!r.firstChild) return doc.ChildElementText();
  const TextView text = doc.DocumentText();
  const std::size_t contentStart = r.start + r.StartTagLength();
  const std::size_t elementEnd =
      std::min<std::size_t>(static_cast<std::size_t>(r.start) + r.length, text.size());
  const std::size_t contentEnd = elementEnd - std::min<std::size_t>(r.EndTagLength(), elementEnd);
  if (contentEnd <= contentStart) return Text();
  const TextView content = text.substr(contentStart, contentEnd - contentStart);
  Text out(content.size(), u'\0');
  out.resize(xml::DecodeContent(content, &out[0]));
  return out;
}

}  // namespace

// Walks the element tree below the document element with the cursor (no recursion, so any depth
// is fine) and collects the children of every element named exactly "File".
// Texts are trimmed of surrounding blanks as the system's DOM document does.
// A document that is not well formed (cut off, for one) fails to load, as it
// does with the DOM document.
bool ReadDescriptionWithXmlDocument(const Text& path, std::vector<DescribedFile>& files) {
  files.clear();
  XmlDocument doc;
  if (!doc.LoadFile(path) || doc.ElementCount() == 0 || !doc.CheckWellFormed()) return false;
  auto collect = [&] {
    DescribedFile children;
    if (doc.EnterElement()) {
      while (doc.FindChildElement())
        children.emplace_back(Text(doc.TagName(doc.ChildPosition())),
                              Trimmed(WholeText(doc, doc.ChildPosition())));
      doc.LeaveElement();
    }
    files.push_back(std::move(children));
  };
  // Descendants of the document element only, as the DOM reader sees them.
  if (doc.FindElement()) {
    int depth = 0;
    for (;;) {
      if (doc.FindChildElement()) {
        if (doc.TagName(doc.ChildPosition()) == u"File") collect();
        if (doc.EnterElement()) ++depth;
        continue;
      }
      if (depth == 0) break;
      doc.LeaveElement();
      --depth;
    }
  }
  return true;
}

}  // namespace kavrel
