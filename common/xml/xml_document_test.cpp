/*
 * Tests XmlDocument's reading of element text and attributes, its repair of ill-formed markup and
 * the log records that repair writes, its cursor navigation, its case and whitespace flags, index
 * growth, and the log helpers. Most tests run a table of cases through one loop and tag each
 * failure with its document, converted by U8. The cursor keeps a main position and a child
 * position: FindElement and FindChildElement select, EnterElement makes the child the main
 * position, and LeaveElement goes back. Many expectations depend on finds only going forward from
 * the current position, and on ResetMainPosition returning to the start.
 */
#include "common/xml/xml_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/platform/testing/readable_text.h"
#include "common/xml/xml_log.h"

namespace kavrel {
namespace {

// Finds each name of the path at the main level and enters it, except the
// last, which stays the main position.
bool Walk(XmlDocument& doc, const std::vector<const char16_t*>& path) {
  // Every name except the last is entered, so the next FindElement searches inside it; the last
  // stays selected for ElementText. On "<a><b>x</a>" this finds a, enters it and finds b, which is
  // left open and so has empty text.
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!doc.FindElement(path[i])) return false;
    if (i + 1 < path.size() && !doc.EnterElement()) return false;
  }
  return true;
}

struct TextCase {
  const char16_t* document;
  std::vector<const char16_t*> path;
  const char16_t* expected;
};

// Text content: references, CDATA, comments, child elements, open elements.
TEST(XmlDocumentText, ReadsDecodedContent) {
  // In the first case, "&AMP;" reads as "&" while the unknown "&foo;" stays as written. In the
  // third case, an element with a child element reads as empty text, even though it also contains
  // "z".
  const TextCase cases[] = {
      {u"<x>a &amp; b &#x41;&#66; &foo; &AMP;</x>", {u"x"}, u"a & b AB &foo; &"},
      {u"<x>1<!-- c -->2<![CDATA[<3>]]></x>", {u"x"}, u"12<3>"},
      {u"<x><y/>z</x>", {u"x"}, u""},
      {u"<x/>", {u"x"}, u""},
      {u"<x>&lt;&gt;&quot;&apos;&nbsp;&euro;&thetasym;</x>", {u"x"}, u"<>\"'\u00A0\u20AC\u03D1"},
      {u"<x>&Oslash;&oslash;&Dagger;&dagger;</x>", {u"x"}, u"\u00D8\u00F8\u2021\u2020"},
      {u"<x>&#128512;&#x1F600;</x>", {u"x"}, u"\U0001F600\U0001F600"},
      // Nine characters between "&" and ";" are still a reference; ten are not.
      {u"<x>&#00000065;&#x001F600;&#000000065;</x>", {u"x"}, u"A\U0001F600&#000000065;"},
      // Not references: no ";" within nine characters, code point 0, a
      // surrogate, out of range, non-ASCII inside, a bare "&".
      {u"<x>&amp &abcdefghij; &#0; &#xD800; &#x110000; &am\u00E9; & ;</x>",
       {u"x"},
       u"&amp &abcdefghij; &#0; &#xD800; &#x110000; &am\u00E9; & ;"},
      {u"<x>&#x;&#;&#12a;</x>", {u"x"}, u"&#x;&#;&#12a;"},
      {u"<x> <![CDATA[a]]b]]> <?pi?>c</x>", {u"x"}, u"a]]bc"},
      {u"<a><b>x</a>", {u"a", u"b"}, u""},
      {u"<r><s>\u4E2D\u6587</s></r>", {u"r", u"s"}, u"\u4E2D\u6587"},
  };
  // Each case is read both as a copy and as a view, and the two must agree.
  for (const TextCase& c : cases) {
    XmlDocument doc(c.document);
    ASSERT_TRUE(Walk(doc, c.path)) << U8(c.document);
    EXPECT_EQ(U8(doc.ElementText()), U8(c.expected)) << U8(c.document);
    EXPECT_EQ(U8(Text(doc.ElementTextView())), U8(c.expected)) << U8(c.document);
  }
}

// Views of text content stay valid while the document keeps its text, over
// many decoded texts (more than one block of decoded storage), and plain
// content is viewed in place.
TEST(XmlDocumentText, ViewsStayValidUntilTheTextIsReplaced) {
  // The 300 pairs give 600 texts. d holds references and has to be decoded; p is plain and can
  // point into the document text.
  Text text = u"<r>";
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    text += AsciiToText("<d>item &lt;" + n + "&gt; with a longer tail</d><p>plain " + n + "</p>");
    expected.push_back("item <" + n + "> with a longer tail");
    expected.push_back("plain " + n);
  }
  text += u"</r>";
  XmlDocument doc(text);
  std::vector<TextView> views;
  while (doc.FindChildElement()) views.push_back(doc.ChildElementTextView());
  ASSERT_EQ(views.size(), expected.size());
  const TextView whole(doc.DocumentText());
  for (std::size_t i = 0; i < views.size(); ++i) {
    EXPECT_EQ(U8(Text(views[i])), expected[i]);
    // A view counts as in place when its pointer lies within DocumentText. Odd indices are the p
    // elements.
    const bool inPlace =
        views[i].data() >= whole.data() && views[i].data() < whole.data() + whole.size();
    EXPECT_EQ(inPlace, i % 2 == 1) << expected[i];
  }

  // The same element read again gives an equal view; position 0 an empty one.
  doc.ResetMainPosition();
  // With no main position, this find selects the root by itself and d as its child. The root has
  // children, so its own text is empty.
  ASSERT_TRUE(doc.FindChildElement(u"d"));
  EXPECT_EQ(U8(Text(doc.ChildElementTextView())), expected[0]);
  EXPECT_EQ(U8(Text(doc.ElementTextView())), "");
  EXPECT_EQ(U8(Text(XmlDocument().ElementTextView())), "");
}

struct AttributeCase {
  const char16_t* document;
  const char16_t* name;
  const char16_t* expected;
};

TEST(XmlDocumentAttributes, ReadsQuotedUnquotedAndBareValues) {
  // An unquoted value runs up to whitespace or ">", so href=x/ keeps the slash. A bare name reads
  // as its own value. A tag that never ends is not an element, so its attributes read as empty.
  const AttributeCase cases[] = {
      {u"<a b=\"1>2\">", u"b", u"1>2"},
      {u"<a b='x' c=\"y\"/>", u"c", u"y"},
      {u"<a href=x/>", u"href", u"x/"},
      {u"<input checked>", u"checked", u"checked"},
      {u"<input checked>", u"missing", u""},
      {u"<a t=\"&lt;&#65;&amp;\"/>", u"t", u"<A&"},
      {u"<a t=\"&#00000065;&#x001F600;&#x0001F600;\"/>", u"t", u"A\U0001F600&#x0001F600;"},
      {u"<a  b = \"v\" />", u"b", u"v"},
      {u"<a bc=\"1\" b=\"2\"/>", u"b", u"2"},  // bc is not b
      {u"<a b=\"1\"/>", u"b c", u"1"},         // caller's name ends at a delimiter
      {u"<a b=\"1\"/>", u"", u""},
      {u"<a b=\"unclosed>", u"b", u""},  // not an element: the tag never ends
  };
  // FindElement with no name selects the first element, which AttributeValue then reads.
  for (const AttributeCase& c : cases) {
    XmlDocument doc(c.document);
    doc.FindElement();
    EXPECT_EQ(U8(doc.AttributeValue(c.name)), U8(c.expected)) << U8(c.document);
  }
}

// Walks every attribute of the main element as "name=value;" and checks
// that the first attribute of each name reads as AttributeValue reads it.
std::string EnumeratedAttributes(const XmlDocument& doc) {
  std::string out;
  // Only the first attribute of each name is compared, because AttributeValue returns the first
  // one that matches.
  std::vector<Text> seen;
  for (XmlAttributeEnumerator a = doc.Attributes(); a.Next();) {
    out += U8(Text(a.Name())) + "=" + U8(a.Value()) + ";";
    const Text name(a.Name());
    if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
    seen.push_back(name);
    EXPECT_EQ(U8(doc.AttributeValue(name)), U8(a.Value())) << U8(doc.DocumentText());
  }
  return out;
}

TEST(XmlDocumentAttributes, EnumeratesInWrittenOrder) {
  struct Case {
    const char16_t* document;
    const char* expected;
  };
  const Case cases[] = {
      {u"<a/>", ""},
      {u"<a b=\"1>2\" c='x' d=e f>", "b=1>2;c=x;d=e;f=f;"},
      {u"<a  b = \"v\" b='again' />", "b=v;b=again;"},
      {u"<a t=\"&lt;&#65;\"/>", "t=<A;"},
      {u"<a x=1 / y=2>", "x=1;"},              // "/" ends the attributes
      {u"<a =\"v\" w='1'>", "w=1;"},           // no name: skipped
      {u"<a b=\"1\"><c d='2'/></a>", "b=1;"},  // only the element's own
      {u"<a b=\"unclosed>", ""},               // not an element
  };
  for (const Case& c : cases) {
    XmlDocument doc(c.document);
    doc.FindElement();
    EXPECT_EQ(EnumeratedAttributes(doc), c.expected) << U8(c.document);
  }

  // The enumerator is taken before any find, so with no main position it yields nothing. Collapse
  // is set after the text is indexed, and it changes Value but not RawValue. Next stays false
  // after the end.
  XmlDocument doc(u"<a><b x=' 1  2 '/></a>");
  XmlAttributeEnumerator none = doc.Attributes();  // no main position yet
  EXPECT_FALSE(none.Next());
  doc.SetDocumentFlags(XmlDocument::kFlagCollapseWhitespace);
  ASSERT_TRUE(doc.FindChildElement(u"b"));
  XmlAttributeEnumerator child = doc.ChildAttributes();
  ASSERT_TRUE(child.Next());
  EXPECT_EQ(U8(Text(child.RawValue())), " 1  2 ");
  EXPECT_EQ(U8(child.Value()), "1 2");
  EXPECT_FALSE(child.Next());
  EXPECT_FALSE(child.Next());
}

struct RepairCase {
  const char16_t* document;
  bool wellFormed;
  const char16_t* log;
};

// Repairs of ill-formed markup and the records they leave.
TEST(XmlDocumentRepair, RecordsEveryRepair) {
  // offset is the position, in UTF-16 units, where the named tag starts, so b in "<a><b>x</a>" is
  // at 3. A doctype record alone still leaves the document well formed. Without ignore case,
  // "</A>" does not close "<a>".
  const RepairCase cases[] = {
      {u"<a><b/></a>", true, u""},
      {u"<a><b>x</a>", false, u"<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"8\"/>"},
      {u"<a></b></a>", false, u"<lone_end_tag tagname=\"b\" offset=\"3\"/>"},
      {u"<a/><b/>", false, u"<root_has_sibling/>"},
      {u"", false, u""},
      {u"just text", false, u"<no_root_element/>"},
      {u"<1a>", false, u"<first_tag_syntax offset=\"0\"/><no_root_element/>"},
      {u"<r><!x></r>", false, u"<exclamation_tag_syntax offset=\"3\"/>"},
      {u"<r><!-x></r>", false, u"<comment_tag_syntax offset=\"3\"/>"},
      {u"<r><![x]></r>", false, u"<cdata_section_syntax offset=\"3\"/>"},
      {u"<r><!-->x</r>", true, u""},
      {u"<?>ok<r/>", true, u""},
      {u"<!DOCTYPE r [<!ELEMENT r ANY><!-- > --><!X>]><r/>", true,
       u"<doctype_tag_syntax offset=\"0\"/>"},
      {u"<r/><a b='x", false, u"<unterminated_tag_syntax type=\"start_tag\" offset=\"4\"/>"},
      {u"<r/></r", false, u"<unterminated_tag_syntax type=\"end_tag\" offset=\"4\"/>"},
      {u"<r/><", false, u"<unterminated_tag_syntax type=\"tag\" offset=\"4\"/>"},
      {u"<r/><!-- x", false, u"<unterminated_tag_syntax type=\"comment\" offset=\"4\"/>"},
      {u"<r/><![CDATA[x", false, u"<unterminated_tag_syntax type=\"cdata_section\" offset=\"4\"/>"},
      {u"<r/><?pi", false,
       u"<unterminated_tag_syntax type=\"processing_instruction\" offset=\"4\"/>"},
      {u"<r/><!DOCTYPE", false, u"<unterminated_tag_syntax type=\"document_type\" offset=\"4\"/>"},
      {u"<a><b>", false,
       u"<unended_start_tag tagname=\"b\" offset=\"3\" offset2=\"6\"/>"
       u"<unended_start_tag tagname=\"a\" offset=\"0\" offset2=\"6\"/><root_has_sibling/>"},
      {u"<a></A>", false,
       u"<lone_end_tag tagname=\"A\" offset=\"3\"/><unended_start_tag tagname=\"a\" offset=\"0\" "
       u"offset2=\"7\"/>"},
  };
  // SetText's result and CheckWellFormed must agree, and the log must match exactly, including
  // when it is empty.
  for (const RepairCase& c : cases) {
    XmlDocument doc;
    EXPECT_EQ(doc.SetText(c.document), c.wellFormed) << U8(c.document);
    EXPECT_EQ(doc.CheckWellFormed(), c.wellFormed) << U8(c.document);
    EXPECT_EQ(U8(doc.ResultLog()), U8(c.log)) << U8(c.document);
  }
}

// An element left open keeps only its start tag; its children move up and
// stay reachable in order, and the close of its parent still counts.
TEST(XmlDocumentRepair, OpenElementsChildrenBecomeItsSiblings) {
  // r.length spans the whole element: 3 + 3 + 8 + 8 + 4 = 26, and its end tag "</r>" is 4. The
  // open a keeps only its 3-character start tag and has no children.
  XmlDocument doc(u"<r><a><b>1</b><c>2</c></r>");
  EXPECT_FALSE(doc.CheckWellFormed());
  ASSERT_TRUE(doc.FindElement(u"r"));
  const ElementRecord& r = doc.Record(doc.MainPosition());
  EXPECT_EQ(r.length, 26u);
  EXPECT_EQ(r.EndTagLength(), 4u);
  ASSERT_TRUE(doc.FindChildElement(u"a"));
  const ElementRecord& a = doc.Record(doc.ChildPosition());
  EXPECT_TRUE(a.flagsAndLevel & ElementRecord::kLeftOpen);
  EXPECT_EQ(a.length, 3u);
  EXPECT_EQ(a.firstChild, 0);
  ASSERT_TRUE(doc.FindChildElement(u"b"));
  EXPECT_EQ(U8(doc.ChildElementText()), "1");
  ASSERT_TRUE(doc.FindChildElement(u"c"));
  EXPECT_EQ(U8(doc.ChildElementText()), "2");
  EXPECT_FALSE(doc.FindChildElement());
  // The last child is still known to the first one.
  const ElementRecord& first = doc.Record(r.firstChild);
  EXPECT_TRUE(first.flagsAndLevel & ElementRecord::kFirstChild);
  EXPECT_EQ(U8(Text(doc.TagName(first.previousSibling))), "c");
  EXPECT_EQ(doc.Record(first.previousSibling).parent, doc.MainPosition());
}

// A run of unclosed elements flattens under the element that does close,
// with every moved element knowing its new parent.
TEST(XmlDocumentRepair, NestedOpenElementsAllMoveToTheClosingParent) {
  // After the loop, d is the child. Entering d and leaving it shows that the cursor still works;
  // FindElement then finds s at r's level, which proves that "</r>" closed r.
  XmlDocument doc(u"<r><a><b><c/><d>x</d></r><s/>");
  ASSERT_TRUE(doc.FindElement(u"r"));
  std::string names;
  while (doc.FindChildElement()) {
    names += TextToUtf8(Text(doc.TagName(doc.ChildPosition())));
    EXPECT_EQ(doc.Record(doc.ChildPosition()).parent, doc.MainPosition());
  }
  EXPECT_EQ(names, "abcd");
  ASSERT_TRUE(doc.EnterElement());
  ASSERT_TRUE(doc.LeaveElement());
  EXPECT_TRUE(doc.FindElement(u"s"));
}

TEST(XmlDocumentRepair, MarkupErrorFlagMovesToTheParentOfAnOpenElement) {
  // "<1>" is bad markup inside the open a, so the error flag is set on r instead of a.
  XmlDocument doc(u"<r><a><1></r>");
  ASSERT_TRUE(doc.FindElement(u"r"));
  EXPECT_TRUE(doc.Record(doc.MainPosition()).flagsAndLevel & ElementRecord::kMarkupError);
  ASSERT_TRUE(doc.FindChildElement(u"a"));
  EXPECT_FALSE(doc.Record(doc.ChildPosition()).flagsAndLevel & ElementRecord::kMarkupError);
}

// The calling order of the client: find the answer, step through children,
// descend into one that has children of its own and come back.
TEST(XmlDocumentNavigation, FollowsTheCallersOrder) {
  // The first find selects r by itself, and ParentPosition 0 shows that r is at document level.
  // Inside the loop, n has no id, so reading it gives empty. Leaving c returns it as the child, so
  // the next find for c continues past it. A failed find keeps the child position where it was.
  XmlDocument doc(
      u"<?xml version=\"1.0\"?><r><status>1</status><list><c id=\"7\"><n>A</n></c>"
      u"<c id=\"8\"><n>B</n></c></list><id>1</id><id>2</id></r>");
  ASSERT_TRUE(doc.FindChildElement(u"status"));  // selects r by itself
  EXPECT_EQ(doc.ParentPosition(), 0);
  EXPECT_EQ(U8(doc.ChildElementText()), "1");
  ASSERT_TRUE(doc.FindChildElement(u"list"));
  ASSERT_TRUE(doc.EnterElement());
  EXPECT_EQ(U8(Text(doc.TagName(doc.MainPosition()))), "list");
  std::string seen;
  while (doc.FindChildElement(u"c")) {
    seen += TextToUtf8(doc.ChildAttributeValue(u"id"));
    ASSERT_TRUE(doc.EnterElement());
    ASSERT_TRUE(doc.FindChildElement(u"n"));
    seen += TextToUtf8(doc.ChildElementText());
    EXPECT_EQ(doc.ChildAttributeValue(u"id"), u"");
    ASSERT_TRUE(doc.LeaveElement());
  }
  EXPECT_EQ(seen, "7A8B");
  ASSERT_TRUE(doc.LeaveElement());
  EXPECT_EQ(U8(Text(doc.TagName(doc.MainPosition()))), "r");
  EXPECT_EQ(U8(Text(doc.TagName(doc.ChildPosition()))), "list");
  ASSERT_TRUE(doc.FindChildElement(u"id"));
  EXPECT_EQ(U8(doc.ChildElementText()), "1");
  ASSERT_TRUE(doc.FindChildElement(u"id"));
  EXPECT_EQ(U8(doc.ChildElementText()), "2");
  const std::int32_t second = doc.ChildPosition();
  EXPECT_FALSE(doc.FindChildElement(u"id"));
  EXPECT_EQ(doc.ChildPosition(), second);
  EXPECT_FALSE(doc.FindChildElement(u"status")) << "finds only go forward";
  ASSERT_TRUE(doc.LeaveElement() == false);  // already at the document level
  doc.ResetMainPosition();
  EXPECT_EQ(doc.MainPosition(), 0);
  ASSERT_TRUE(doc.FindChildElement(u"status"));
}

// Tag names of every length are found and read back whole, around the
// longest length an index record keeps.
TEST(XmlDocumentNavigation, LongTagNames) {
  // Lengths 254 to 256 bracket the longest length a record keeps whole, and 300 lies well past it.
  // The name with "z" added checks that a prefix match does not accept the shorter name.
  for (std::size_t length : {254u, 255u, 256u, 300u}) {
    const Text name(length, u'n');
    XmlDocument doc(u"<r><" + name + u" a='1'>x</" + name + u"><" + name + u"z/></r>");
    EXPECT_TRUE(doc.CheckWellFormed()) << length;
    ASSERT_TRUE(doc.FindChildElement(name)) << length;
    EXPECT_EQ(doc.TagName(doc.ChildPosition()).size(), length);
    EXPECT_EQ(U8(doc.ChildElementText()), "x");
    ASSERT_TRUE(doc.FindChildElement(name + u"z")) << length;
    EXPECT_EQ(doc.TagName(doc.ChildPosition()).size(), length + 1);
  }
}

TEST(XmlDocumentNavigation, NamesAndFailures) {
  // Finding b moves past a, so a can no longer be found. "/a" fails and leaves the position at 0.
  // "a[1]" matches a because only the part before "[" is compared, and "A" does not match because
  // case counts.
  XmlDocument doc(u"<a/><b/><ab/>");
  EXPECT_TRUE(doc.FindElement(u"b"));
  EXPECT_FALSE(doc.FindElement(u"a")) << "a lies behind the position";
  EXPECT_TRUE(doc.FindElement(u"ab"));
  doc.ResetMainPosition();
  EXPECT_FALSE(doc.FindElement(u"/a"));
  EXPECT_EQ(doc.MainPosition(), 0);
  EXPECT_TRUE(doc.FindElement(u"a[1]")) << "only the part before a delimiter is compared";
  EXPECT_FALSE(doc.FindElement(u"A"));
  EXPECT_FALSE(doc.EnterElement() && doc.FindElement()) << "a has no children";

  // A default document has no text, so every find fails and every read is empty.
  XmlDocument empty;
  EXPECT_FALSE(empty.FindElement());
  EXPECT_FALSE(empty.FindChildElement());
  EXPECT_FALSE(empty.EnterElement());
  EXPECT_FALSE(empty.LeaveElement());
  EXPECT_EQ(empty.ElementText(), u"");
  EXPECT_EQ(empty.AttributeValue(u"x"), u"");
  EXPECT_EQ(empty.ResultLog(), u"");
}

TEST(XmlDocumentFlags, CaseAndWhitespaceFlags) {
  XmlDocument doc;
  doc.SetDocumentFlags(XmlDocument::kFlagIgnoreCase | XmlDocument::kFlagTrimWhitespace);
  // Ignore case lets "</ITEM>" close "<Item>" and "</root>" close "<Root>", so the text is well
  // formed. Trim strips the ends of both the attribute and the text but keeps the inner double
  // space. The flags set afterwards take effect at read time.
  EXPECT_TRUE(doc.SetText(u"<Root ID=\" 5 \"><Item>  a  b \n</ITEM></root>"));
  ASSERT_TRUE(doc.FindElement(u"ROOT"));
  EXPECT_EQ(U8(doc.AttributeValue(u"id")), "5");
  ASSERT_TRUE(doc.FindChildElement(u"item"));
  EXPECT_EQ(U8(doc.ChildElementText()), "a  b");
  EXPECT_EQ(U8(Text(doc.ChildElementTextView())), "a  b");
  doc.SetDocumentFlags(XmlDocument::kFlagIgnoreCase | XmlDocument::kFlagCollapseWhitespace);
  EXPECT_EQ(U8(doc.ChildElementText()), "a b");
  EXPECT_EQ(U8(Text(doc.ChildElementTextView())), "a b");
  EXPECT_EQ(U8(doc.DocumentText()), "<Root ID=\" 5 \"><Item>  a  b \n</ITEM></root>")
      << "collapsing works on a copy";
  // Past an identical non-ASCII character names compare exactly.
  doc.SetText(u"<\u00E9a/>");
  EXPECT_FALSE(doc.FindElement(u"\u00E9A"));
}

// Many elements use further index segments; links across segments hold.
TEST(XmlDocumentIndex, GrowsAcrossSegments) {
  // Records are numbered from 1, with 0 meaning no position, so the capacity is at least one more
  // than the count+2 elements.
  const int count = XmlDocument::kSegmentRecords + 10;
  Text text = u"<r>";
  for (int i = 0; i < count; ++i) text += u"<e/>";
  text += u"<last>end</last></r>";
  XmlDocument doc(text);
  EXPECT_TRUE(doc.CheckWellFormed());
  EXPECT_EQ(doc.ElementCount(), count + 2);
  EXPECT_GE(doc.IndexCapacity(), count + 3);
  ASSERT_TRUE(doc.FindChildElement(u"last"));
  EXPECT_GE(doc.ChildPosition(), XmlDocument::kSegmentRecords);
  EXPECT_EQ(U8(doc.ChildElementText()), "end");
  EXPECT_EQ(doc.Record(doc.ChildPosition()).parent, doc.MainPosition());
}

TEST(XmlLog, RecordsEscapeAndStopGrowing) {
  Text log;
  xml::LogRecord r;
  r.name = "lone_end_tag";
  r.textName = "tagname";
  r.textValue = u"<&\"'>";
  r.numberName = "offset";
  r.number = 12;
  xml::AppendLogRecord(log, r);
  EXPECT_EQ(U8(log), "<lone_end_tag tagname=\"&lt;&amp;&quot;&apos;&gt;\" offset=\"12\"/>");
  while (log.size() <= xml::kResultLogLimit) xml::AppendLogRecord(log, r);
  const std::size_t full = log.size();
  xml::AppendLogRecord(log, r);
  EXPECT_EQ(log.size(), full);

  Text read = u"<bom/><read encoding=\"\" length=\"3\"/><read encoding=\"\"/>";
  // Only the first record of the given name is changed. An existing attribute is filled in, a
  // missing one such as n on bom is added, and with no such record the call returns false.
  EXPECT_TRUE(xml::SetFirstRecordAttribute(read, "read", "encoding", u"UTF-8"));
  EXPECT_EQ(U8(read), "<bom/><read encoding=\"UTF-8\" length=\"3\"/><read encoding=\"\"/>");
  EXPECT_TRUE(xml::SetFirstRecordAttribute(read, "bom", "n", u"1"));
  EXPECT_EQ(U8(read.substr(0, 12)), "<bom n=\"1\"/>");
  EXPECT_FALSE(xml::SetFirstRecordAttribute(read, "missing", "n", u"1"));
}

TEST(XmlLog, CdataSectionNeverEndsEarly) {
  // Each "]]>" is split so that "]]" closes one section and ">" opens the next. "a]]>b]]>" becomes
  // three sections, and reading them back joins them into the original text.
  EXPECT_EQ(U8(xml::CdataSection(u"a]]>b]]>")), "<![CDATA[a]]]]><![CDATA[>b]]]]><![CDATA[>]]>");
  // Read back, the sections give the original text.
  XmlDocument doc(u"<x>" + xml::CdataSection(u"<a>]]>&amp;") + u"</x>");
  ASSERT_TRUE(doc.FindElement(u"x"));
  EXPECT_EQ(U8(doc.ElementText()), "<a>]]>&amp;");
}

}  // namespace
}  // namespace kavrel
