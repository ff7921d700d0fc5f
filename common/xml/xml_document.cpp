/*
 * Builds and reads the element index of an XmlDocument. SetText and LoadFile drop earlier decoded
 * texts, clear the result log and call Index, which resets the segmented record storage and runs
 * an Indexer over the text. The Indexer takes nodes from a NodeScanner, keeps a stack of open tags
 * and links each new record to its parent and siblings, repairing unclosed and stray tags as it
 * goes. Finds then walk those links from the parent, main and child positions, while content and
 * attribute reads scan the text again from a record's offsets, keeping decoded texts in blocks the
 * document owns until the text is replaced.
 */
#include "common/xml/xml_document.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "common/xml/xml_chars.h"
#include "common/xml/xml_file.h"
#include "common/xml/xml_log.h"
#include "common/xml/xml_scanner.h"

namespace kavrel {

using xml::LogRecord;
using xml::Node;
using xml::NodeScanner;

namespace {

// Starting room of the open-tag stack; deeper nesting simply grows the vector.
constexpr std::size_t kInitialOpenTags = 7;

// Writes one record naming the tag and the offset of its "<"; only unended start tags add offset2,
// the position where the element was given up.
void LogTagRecord(Text& log, const char* name, TextView tagName, std::size_t offset,
                  bool hasOffset2 = false, std::size_t offset2 = 0) {
  LogRecord r;
  r.name = name;
  r.textName = "tagname";
  r.textValue = Text(tagName);
  r.numberName = "offset";
  r.number = static_cast<std::int64_t>(offset);
  r.hasOffset2 = hasOffset2;
  r.offset2 = static_cast<std::int64_t>(offset2);
  xml::AppendLogRecord(log, r);
}

}  // namespace

// ---------------------------------------------------------------- storage

XmlDocument::XmlDocument(TextView text) { SetText(text); }

XmlDocument::~XmlDocument() = default;

// Negative indexes and records not yet reserved get a shared all-zero record, so the caller sees
// no relatives. Otherwise the high bits pick the segment and the low 16 bits the slot: record
// 70000 is slot 4464 of segment 1.
const ElementRecord& XmlDocument::Record(std::int32_t index) const {
  static const ElementRecord kNone{};
  if (index < 0 || index >= nextFreeRecord_) return kNone;
  return segments_[static_cast<std::size_t>(index) >> 16][index & 0xFFFF];
}

// No range check: callers pass 0, which ResetIndex always provides, or records below the capacity
// reserved through NewRecord.
ElementRecord& XmlDocument::MutableRecord(std::int32_t index) {
  return segments_[static_cast<std::size_t>(index) >> 16][index & 0xFFFF];
}

namespace {

// Records are plain data, so a segment grows with realloc: in place where the
// heap allows, and a large block is remapped rather than copied.
ElementRecord* ResizedRecords(ElementRecord* records, std::size_t count) {
  // Given a null block, realloc allocates afresh; on failure it leaves the old block in place, so
  // the throw leaves the block's owner intact.
  void* resized = std::realloc(records, count * sizeof(ElementRecord));
  if (!resized) throw std::bad_alloc();
  return static_cast<ElementRecord*>(resized);
}

}  // namespace

void XmlDocument::FreeRecords::operator()(ElementRecord* records) const { std::free(records); }

// Makes at least `minimum` records addressable: every segment before the last is filled to
// kSegmentRecords and the last holds the rest, so a minimum of 70000 gives segments of 65536 and
// 4464 records. Existing records keep their contents.
void XmlDocument::GrowIndex(std::int32_t minimum) {
  if (minimum <= capacity_) return;
  const std::size_t segmentsNeeded =
      (static_cast<std::size_t>(minimum) + kSegmentRecords - 1) / kSegmentRecords;
  for (std::size_t s = 0; s < segmentsNeeded; ++s) {
    const std::int32_t want = static_cast<std::int32_t>(std::min<std::int64_t>(
        kSegmentRecords,
        static_cast<std::int64_t>(minimum) - static_cast<std::int64_t>(s) * kSegmentRecords));
    if (s < segments_.size()) {
      if (segmentSizes_[s] >= want) continue;
      ElementRecord* grown = ResizedRecords(segments_[s].get(), static_cast<std::size_t>(want));
      // realloc has already freed or moved the old block, so ownership is dropped before taking
      // the new pointer; reset alone would free it a second time.
      segments_[s].release();
      segments_[s].reset(grown);
      segmentSizes_[s] = want;
    } else {
      // Reserving first means the second push_back cannot fail after the first has succeeded, so
      // both vectors keep one entry per segment.
      segmentSizes_.reserve(segments_.size() + 1);
      std::unique_ptr<ElementRecord[], FreeRecords> fresh(
          ResizedRecords(nullptr, static_cast<std::size_t>(want)));
      segments_.push_back(std::move(fresh));
      segmentSizes_.push_back(want);
    }
  }
  capacity_ = minimum;
}

void XmlDocument::ResetIndex(std::size_t textLength) {
  // One record per 64 characters plus 8: a 6400-character text asks for 108. A capacity from 108
  // to 432 is kept, while 50 or 500 is dropped and rebuilt.
  const std::size_t wanted = std::min<std::size_t>(textLength / 64 + 8, 0x7FFFFFF0);
  // A document read again keeps its index storage, unless that is far
  // larger than the new text needs.
  if (static_cast<std::size_t>(capacity_) < wanted ||
      static_cast<std::size_t>(capacity_) / 4 > wanted) {
    segments_.clear();
    segmentSizes_.clear();
    capacity_ = 0;
    GrowIndex(static_cast<std::int32_t>(wanted));
  }
  // Record 0, the document holder, is cleared here; every other record is written whole by
  // StartElement when reserved, so the storage is never cleared in bulk.
  MutableRecord(0) = ElementRecord{};
  nextFreeRecord_ = 1;
  parentPosition_ = mainPosition_ = childPosition_ = 0;
}

// Reserves the next record; the caller writes it whole.
std::int32_t XmlDocument::NewRecord() {
  // Capacity grows by half, and by at least one so that 0 and 1 still grow: 108 becomes 162, and 1
  // becomes 2.
  if (nextFreeRecord_ >= capacity_) {
    const std::int64_t grown = std::max<std::int64_t>(static_cast<std::int64_t>(capacity_) * 3 / 2,
                                                      static_cast<std::int64_t>(capacity_) + 1);
    GrowIndex(static_cast<std::int32_t>(std::min<std::int64_t>(grown, 0x7FFFFFFF)));
  }
  return nextFreeRecord_++;
}

// The name begins just after "<". A stored length of 255 means the name may be longer, so it is
// measured again from the text. Index 0, the holder, has no tag name.
TextView XmlDocument::TagName(std::int32_t index) const {
  if (index <= 0 || index >= nextFreeRecord_) return TextView();
  const ElementRecord& r = Record(index);
  const std::size_t start = r.start + 1;
  std::size_t length = r.NameLength();
  if (length == ElementRecord::kNameLengthMax) length = xml::NameLengthAt(text_, start);
  return TextView(text_).substr(start, length);
}

// ---------------------------------------------------------------- indexing

// One indexing pass over the text: the open-tag stack and the linking of new
// records, kept apart from the document so its state stays simple.
class XmlDocument::Indexer {
 public:
  explicit Indexer(XmlDocument& doc) : doc_(doc), text_(doc.text_) {
    open_.reserve(kInitialOpenTags);
  }

  // Scans the text once from the start. End tags are matched inline and every other node comes
  // from the scanner; afterwards still-open elements are left open, and record 0 receives the text
  // length and the first top-level element.
  void Run() {
    NodeScanner scanner(text_, &doc_.resultLog_);
    std::int32_t root = 0;
    const std::size_t n = text_.size();
    const char16_t* const chars = text_.data();
    std::size_t pos = 0;
    for (;;) {
      // Text between tags makes no record: go straight to the next tag.
      while (pos < n && chars[pos] != u'<') ++pos;
      // Only "</" with at least one character after it takes this path; an end tag with no later
      // ">" goes to the scanner like any other node.
      if (pos + 2 < n && chars[pos + 1] == u'/') {
        // An end tag, read here as the scanner reads it: up to the next ">".
        std::size_t close = pos + 2;
        while (close < n && chars[close] != u'>') ++close;
        if (close < n) {
          EndElement(Node{xml::kNodeEndTag, pos, close + 1 - pos, false});
          pos = close + 1;
          continue;
        }
      }
      const Node node = scanner.Next(pos);
      if (node.kind == xml::kNodeEndOfText) break;
      // The next search for "<" begins after the whole node, so markup inside it is not read
      // twice.
      pos = node.start + node.length;
      switch (node.kind) {
        case xml::kNodeElement: {
          const std::int32_t index = StartElement(node);
          // The first element started is always top-level, because the open stack is empty at that
          // point.
          if (!root) root = index;
          break;
        }
        case xml::kNodeEndTag: EndElement(node); break;
        case xml::kNodeError: MarkError(); break;
        default: break;
      }
    }
    // Elements still open when the text ends are left open, with the text's end as their second
    // offset.
    LeaveOpenDownTo(0, text_.size());

    ElementRecord& holder = doc_.MutableRecord(0);
    holder.length = static_cast<std::uint32_t>(text_.size());
    holder.firstChild = root;
    if (!root) {
      LogRecord r;
      r.name = "no_root_element";
      xml::AppendLogRecord(doc_.resultLog_, r);
    } else if (doc_.Record(root).nextSibling) {
      LogRecord r;
      r.name = "root_has_sibling";
      xml::AppendLogRecord(doc_.resultLog_, r);
    }
  }

 private:
  // An open element's record and where its name sits in the text, so end tags are compared against
  // the text without reading records.
  struct OpenTag {
    std::int32_t index;
    std::size_t nameStart;
    std::size_t nameLength;
  };

  ElementRecord& Rec(std::int32_t i) { return doc_.MutableRecord(i); }

  // The ill-formed flag lives on record 0 only, where CheckWellFormed reads it.
  void SetIllFormed() { Rec(0).flagsAndLevel |= ElementRecord::kIllFormed; }

  // The innermost open element carries the markup error; if that element is later left open,
  // LeaveOpen passes the flag on to its parent.
  void MarkError() {
    SetIllFormed();
    if (!open_.empty()) Rec(open_.back().index).flagsAndLevel |= ElementRecord::kMarkupError;
  }

  // Siblings form a list whose first member's previousSibling names the last, so appending costs
  // constant time. With children 2 and 3, appending 4 links 3 to 4 and sets 2's previousSibling to
  // 4; a lone first child points to itself.
  void AppendChild(std::int32_t parent, std::int32_t child) {
    ElementRecord& p = Rec(parent);
    if (!p.firstChild) {
      p.firstChild = child;
      ElementRecord& c = Rec(child);
      c.previousSibling = child;
      c.flagsAndLevel |= ElementRecord::kFirstChild;
      return;
    }
    const std::int32_t first = p.firstChild;
    const std::int32_t last = Rec(first).previousSibling;
    Rec(last).nextSibling = child;
    Rec(child).previousSibling = last;
    Rec(first).previousSibling = child;
  }

  // Fills a fresh record from a start-tag node. Its length starts as the start tag's length and
  // grows when the end tag arrives. An element written as empty is not pushed, so it has no
  // children and never closes.
  std::int32_t StartElement(const Node& node) {
    const std::int32_t parent = open_.empty() ? 0 : open_.back().index;
    const std::int32_t index = doc_.NewRecord();
    const std::size_t nameStart = node.start + 1;
    const std::size_t nameLength = node.nameLength;
    ElementRecord r{};
    r.start = static_cast<std::uint32_t>(node.start);
    r.parent = parent;
    // The level is the open-stack depth, capped at 0xFFFF, and the name length sits in bits 24-31,
    // capped at 255: depth 2 with a four-character name gives 0x04000002.
    r.flagsAndLevel =
        static_cast<std::uint32_t>(std::min<std::size_t>(open_.size(), ElementRecord::kLevelMask)) |
        static_cast<std::uint32_t>(std::min<std::size_t>(nameLength, ElementRecord::kNameLengthMax))
            << ElementRecord::kNameLengthShift;
    r.tagLengths = static_cast<std::uint32_t>(
        std::min<std::size_t>(node.length, ElementRecord::kStartTagLengthMask));
    r.length = static_cast<std::uint32_t>(node.length);
    // Written before AppendChild, which sets this record's previousSibling and first-child flag;
    // writing it afterwards would erase them.
    Rec(index) = r;
    AppendChild(parent, index);
    if (!node.empty) open_.push_back(OpenTag{index, nameStart, nameLength});
    return index;
  }

  // The usual end tag closes the innermost element. Otherwise the stack is searched from the
  // inside out, and elements above the match are left open before the match closes, so
  // "<a><b></a>" leaves b open and closes a. With no match, the end tag is logged and ignored.
  void EndElement(const Node& node) {
    const std::size_t nameStart = node.start + 2;
    if (!open_.empty() && ClosesInnermost(nameStart)) {
      CloseInnermost(node);
      return;
    }
    const TextView endName = TextView(text_).substr(nameStart, xml::NameLengthAt(text_, nameStart));
    const bool ignoreCase = (doc_.documentFlags_ & kFlagIgnoreCase) != 0;
    std::size_t match = open_.size();
    for (std::size_t i = open_.size(); i-- > 0;) {
      const TextView openName = TextView(text_).substr(open_[i].nameStart, open_[i].nameLength);
      if (xml::NameMatches(endName, openName, ignoreCase)) {
        match = i;
        break;
      }
    }
    if (match == open_.size()) {
      LogTagRecord(doc_.resultLog_, "lone_end_tag", endName, node.start);
      MarkError();
      return;
    }
    // Keeps the matched entry and everything outside it.
    LeaveOpenDownTo(match + 1, node.start + 1);
    CloseInnermost(node);
  }

  // True when the end tag's name at `nameStart` is exactly the innermost
  // open element's name: the usual case, decided without measuring the end
  // tag's name. (An open name never begins with a name-end character.)
  bool ClosesInnermost(std::size_t nameStart) const {
    const OpenTag& tag = open_.back();
    const std::size_t end = nameStart + tag.nameLength;
    if (end > text_.size()) return false;
    // The character after the name must end a name, so "</ab>" does not close "<a>"; text ending
    // right there also counts.
    if (end < text_.size() && !xml::IsClass(text_[end], xml::kNameEnd)) return false;
    // Names are short: a plain loop beats a call to memcmp.
    const char16_t* a = text_.data() + nameStart;
    const char16_t* b = text_.data() + tag.nameStart;
    // The comparison is exact, so with kFlagIgnoreCase an end tag in another case fails here and
    // is matched by the search in EndElement instead.
    for (std::size_t i = 0; i < tag.nameLength; ++i)
      if (a[i] != b[i]) return false;
    return true;
  }

  // The element now spans from its "<" through the end tag. The end tag's length goes in the top
  // ten bits, capped at 1023, beside the start tag's length.
  void CloseInnermost(const Node& node) {
    ElementRecord& r = Rec(open_.back().index);
    r.length = static_cast<std::uint32_t>(node.start + node.length - r.start);
    const std::uint32_t endLength = static_cast<std::uint32_t>(
        std::min<std::size_t>(node.length, ElementRecord::kEndTagLengthMax));
    r.tagLengths = (r.tagLengths & ElementRecord::kStartTagLengthMask) |
                   (endLength << ElementRecord::kEndTagLengthShift);
    open_.pop_back();
  }

  // Leaves open every element above the first `keep` stack entries. The
  // moved children learn their new parent once, after the whole run, so a
  // long run of unclosed elements costs linear time, not quadratic.
  void LeaveOpenDownTo(std::size_t keep, std::size_t offset2) {
    if (open_.size() <= keep) return;
    // Taken before popping: the outermost element left open is where the moved children begin in
    // its parent's list.
    const std::int32_t outermost = open_[keep].index;
    while (open_.size() > keep) LeaveOpen(offset2);
    // The outermost one was its parent's last child, so everything after it
    // in the list has just moved there.
    const std::int32_t parent = Rec(outermost).parent;
    // For "<p><a><b/>" left open at the end, a and b follow p at the top level and both get parent
    // 0 here.
    for (std::int32_t c = Rec(outermost).nextSibling; c; c = Rec(c).nextSibling)
      Rec(c).parent = parent;
  }

  // The innermost open element has no end tag: it keeps only its start tag
  // and its children become its following siblings.
  void LeaveOpen(std::size_t offset2) {
    const OpenTag tag = open_.back();
    open_.pop_back();
    SetIllFormed();
    ElementRecord& e = Rec(tag.index);
    // With no end-tag length, RawContent gives empty for this element, and its length shrinks to
    // the start tag alone.
    e.tagLengths &= ElementRecord::kStartTagLengthMask;
    e.flagsAndLevel |= ElementRecord::kLeftOpen;
    e.length = e.StartTagLength();
    const std::int32_t parent = e.parent;
    // The markup error moves to the parent, since this element no longer encloses the markup after
    // its start tag; record 0 never takes it.
    if ((e.flagsAndLevel & ElementRecord::kMarkupError) && parent) {
      e.flagsAndLevel &= ~ElementRecord::kMarkupError;
      Rec(parent).flagsAndLevel |= ElementRecord::kMarkupError;
    }
    const std::int32_t first = e.firstChild;
    if (first) {
      // The open element is the last child of its parent, so its children
      // go to the end of the parent's list.
      const std::int32_t last = Rec(first).previousSibling;
      e.firstChild = 0;
      // The element was its parent's last child, so its nextSibling was 0. Its children now follow
      // it, and the first of them loses its first-child flag; their parent links are fixed in
      // LeaveOpenDownTo.
      e.nextSibling = first;
      ElementRecord& f = Rec(first);
      f.previousSibling = tag.index;
      f.flagsAndLevel &= ~ElementRecord::kFirstChild;
      // The parent's list now ends at the moved last child, so its first member points there.
      Rec(Rec(parent).firstChild).previousSibling = last;
    }
    LogTagRecord(doc_.resultLog_, "unended_start_tag",
                 TextView(text_).substr(tag.nameStart, tag.nameLength), Rec(tag.index).start, true,
                 offset2);
  }

  XmlDocument& doc_;
  const Text& text_;
  std::vector<OpenTag> open_;
};

// For an empty text only record 0 exists, with no first child, so nothing is logged and
// CheckWellFormed fails.
void XmlDocument::Index() {
  ResetIndex(text_.size());
  if (text_.empty()) return;
  Indexer(*this).Run();
  parentPosition_ = mainPosition_ = childPosition_ = 0;
}

// Frees every decoded block, which ends the views from earlier ElementTextView calls; callers run
// it before the text changes.
void XmlDocument::DropDecodedTexts() {
  decodedBlocks_.clear();
  decodedNext_ = nullptr;
  decodedLeft_ = 0;
}

bool XmlDocument::SetText(TextView text) {
  DropDecodedTexts();
  text_.assign(text.data(), text.size());
  resultLog_.clear();
  Index();
  return CheckWellFormed();
}

bool XmlDocument::LoadFile(const Text& path) {
  DropDecodedTexts();
  // The log is cleared before the read, so the file records come ahead of the parsing records that
  // Index adds.
  resultLog_.clear();
  const bool read = ReadDocumentFile(path, documentFlags_, text_, resultLog_);
  // A failed read leaves an empty text, which Index turns into an index with no elements.
  if (!read) text_.clear();
  Index();
  return read;
}

// Fails on any repaired markup, on a document with no element, and on a second top-level element.
bool XmlDocument::CheckWellFormed() const {
  const ElementRecord& holder = Record(0);
  if (holder.flagsAndLevel & ElementRecord::kIllFormed) return false;
  return holder.firstChild != 0 && Record(holder.firstChild).nextSibling == 0;
}

// ---------------------------------------------------------------- navigation

// Sibling links always name real records, so the walk reads the segments
// directly and takes each tag name's length from its record.
std::int32_t XmlDocument::FirstMatching(std::int32_t candidate, TextView name) const {
  // An empty name matches the first candidate, whatever its name.
  if (name.empty()) return candidate;
  const bool ignoreCase = (documentFlags_ & kFlagIgnoreCase) != 0;
  while (candidate) {
    const ElementRecord& r =
        segments_[static_cast<std::size_t>(candidate) >> 16][candidate & 0xFFFF];
    std::size_t length = r.NameLength();
    if (length == ElementRecord::kNameLengthMax) length = xml::NameLengthAt(text_, r.start + 1);
    if (xml::NameMatches(name, TextView(text_.data() + r.start + 1, length), ignoreCase))
      return candidate;
    candidate = r.nextSibling;
  }
  return 0;
}

// The search starts after the main element, or at the parent's first child when there is none; a
// failed find leaves every position as it was.
bool XmlDocument::FindElement(TextView name) {
  if (!name.empty() && name[0] == u'/') return false;
  const std::int32_t candidate = FirstMatching(
      mainPosition_ ? Record(mainPosition_).nextSibling : Record(parentPosition_).firstChild, name);
  if (!candidate) return false;
  mainPosition_ = candidate;
  parentPosition_ = Record(candidate).parent;
  childPosition_ = 0;
  return true;
}

bool XmlDocument::FindChildElement(TextView name) {
  // Without a main element, the first element of the level is selected. That selection stays even
  // when the child search below fails or the name starts with "/".
  if (!mainPosition_ && !FindElement()) return false;
  if (!name.empty() && name[0] == u'/') return false;
  const std::int32_t candidate = FirstMatching(
      childPosition_ ? Record(childPosition_).nextSibling : Record(mainPosition_).firstChild, name);
  if (!candidate) return false;
  childPosition_ = candidate;
  return true;
}

// The child, possibly 0, becomes main; with 0, the next FindElement starts at the new parent's
// first child.
bool XmlDocument::EnterElement() {
  if (!mainPosition_) return false;
  parentPosition_ = mainPosition_;
  mainPosition_ = childPosition_;
  childPosition_ = 0;
  return true;
}

// The main element of the level being left becomes the child, so FindChildElement continues after
// it.
bool XmlDocument::LeaveElement() {
  if (!parentPosition_) return false;
  childPosition_ = mainPosition_;
  mainPosition_ = parentPosition_;
  parentPosition_ = Record(mainPosition_).parent;
  return true;
}

void XmlDocument::ResetMainPosition() {
  mainPosition_ = 0;
  childPosition_ = 0;
}

// ---------------------------------------------------------------- reading

// The characters between the element's start and end tags; empty for
// position 0, an empty element, an element left open and an element that has
// child elements.
TextView XmlDocument::RawContent(std::int32_t index) const {
  if (index <= 0 || index >= nextFreeRecord_) return TextView();
  const ElementRecord& r = Record(index);
  // An end-tag length of 0 means the element was written as empty or was left open.
  if (r.firstChild || r.EndTagLength() == 0) return TextView();
  std::size_t contentStart = r.start + r.StartTagLength();
  if (r.StartTagLength() == ElementRecord::kStartTagLengthMask) {
    // The stored length saturated: measure the start tag again.
    contentStart = r.start + NodeScanner(text_, nullptr).Next(r.start).length;
  }
  const std::size_t elementEnd =
      std::min<std::size_t>(r.start + static_cast<std::size_t>(r.length), text_.size());
  // For "<a>hi</a>" at offset 0, the start tag is 3, the length 9 and the end tag 4, so the
  // content is "hi", from 3 to 5.
  std::size_t contentEnd = elementEnd - std::min<std::size_t>(r.EndTagLength(), elementEnd);
  if (r.EndTagLength() == ElementRecord::kEndTagLengthMax) {
    // For an end tag of 1023 or more characters, its "<" is taken as the last "</" before the
    // element's end.
    const std::size_t at = TextView(text_).substr(0, elementEnd).rfind(u"</");
    if (at != TextView::npos) contentEnd = at;
  }
  if (contentEnd <= contentStart) return TextView();
  return TextView(text_.data() + contentStart, contentEnd - contentStart);
}

Text XmlDocument::ContentText(std::int32_t index) const {
  const TextView raw = RawContent(index);
  // Decoding writes into room the size of the raw text, and the string is cut to the length it
  // reports.
  Text out(raw.size(), u'\0');
  out.resize(xml::DecodeContent(raw, &out[0]));
  if (xml::HasWhitespaceFlags(documentFlags_))
    out = Text(xml::ApplyWhitespaceFlags(&out[0], out.size(), documentFlags_));
  return out;
}

TextView XmlDocument::ContentView(std::int32_t index) const {
  const TextView raw = RawContent(index);
  if (raw.empty()) return raw;
  // Without whitespace flags, content free of "<" and "&" needs no decoding and is returned as a
  // view into the document text.
  if (!xml::HasWhitespaceFlags(documentFlags_)) {
    std::size_t plain = 0;  // characters before the first "<" or "&"
    while (plain < raw.size() && raw[plain] != u'<' && raw[plain] != u'&') ++plain;
    if (plain == raw.size()) return raw;
  }
  char16_t* const room = DecodedRoom(raw.size());
  const std::size_t length = xml::DecodeContent(raw, room);
  // Only the decoded length is claimed, so the rest of the room serves the next decoded text.
  decodedNext_ += length;
  decodedLeft_ -= length;
  return xml::ApplyWhitespaceFlags(room, length, documentFlags_);
}

// Room for `length` characters at the end of the decoded texts; the caller
// advances past what it writes.
char16_t* XmlDocument::DecodedRoom(std::size_t length) const {
  constexpr std::size_t kBlockCharacters = 2048;
  // A block that cannot hold `length` more is abandoned with its leftover room, and the new one
  // holds at least 2048. With 1500 left, asking for 1600 starts a 2048 block and asking for 5000
  // starts a 5000 block. Blocks never move, so earlier views stay valid.
  if (decodedLeft_ < length) {
    const std::size_t size = std::max(length, kBlockCharacters);
    decodedBlocks_.emplace_back(new char16_t[size]);
    decodedNext_ = decodedBlocks_.back().get();
    decodedLeft_ = size;
  }
  return decodedNext_;
}

Text XmlDocument::AttributeOf(std::int32_t index, TextView name) const {
  if (index <= 0 || index >= nextFreeRecord_) return Text();
  const std::size_t nameStart = Record(index).start + 1;
  TextView value;
  // Attributes are searched from the end of the tag name onward.
  if (!xml::FindRawAttribute(text_, nameStart + xml::NameLengthAt(text_, nameStart), name,
                             (documentFlags_ & kFlagIgnoreCase) != 0, value))
    return Text();
  return xml::DecodedValue(value, documentFlags_);
}

XmlAttributeEnumerator XmlDocument::AttributesOf(std::int32_t index) const {
  // Out of range, the enumerator runs over an empty text and finds nothing.
  if (index <= 0 || index >= nextFreeRecord_)
    return XmlAttributeEnumerator(TextView(), 0, documentFlags_);
  const std::size_t nameStart = Record(index).start + 1;
  return XmlAttributeEnumerator(text_, nameStart + xml::NameLengthAt(text_, nameStart),
                                documentFlags_);
}

XmlAttributeEnumerator XmlAttributeEnumerator::OfStartTag(TextView startTag) {
  // The name starts after "<" at offset 1; flags 0 leave the whitespace in Value as written.
  return XmlAttributeEnumerator(startTag, 1 + xml::NameLengthAt(startTag, 1), 0);
}

bool XmlAttributeEnumerator::Next() {
  // A stray character reads as an attribute without a name, which no name
  // asked of AttributeValue can match: step over it.
  while (xml::NextRawAttribute(text_, pos_, name_, rawValue_)) {
    if (!name_.empty()) return true;
  }
  // Cleared at the end, so Name and RawValue give empty after the last attribute.
  name_ = rawValue_ = TextView();
  return false;
}

Text XmlAttributeEnumerator::Value() const { return xml::DecodedValue(rawValue_, documentFlags_); }

// Each of these reads at one position; position 0 gives empty, because RawContent, AttributeOf and
// AttributesOf refuse it.
Text XmlDocument::ElementText() const { return ContentText(mainPosition_); }
Text XmlDocument::ChildElementText() const { return ContentText(childPosition_); }
TextView XmlDocument::ElementTextView() const { return ContentView(mainPosition_); }
TextView XmlDocument::ChildElementTextView() const { return ContentView(childPosition_); }
Text XmlDocument::AttributeValue(TextView name) const { return AttributeOf(mainPosition_, name); }
Text XmlDocument::ChildAttributeValue(TextView name) const {
  return AttributeOf(childPosition_, name);
}
XmlAttributeEnumerator XmlDocument::Attributes() const { return AttributesOf(mainPosition_); }
XmlAttributeEnumerator XmlDocument::ChildAttributes() const { return AttributesOf(childPosition_); }

}  // namespace kavrel
