/*
 * Turns a skin document into a control tree. Create and CreateFromText reset the error, the
 * warnings and the custom factory, load the XML and pass it to Build. Build checks the document,
 * gives the Window element's attributes and Font children to the manager, then builds the controls
 * recursively into a throwaway holder. Each tag is offered first to the caller's factory and then
 * to the built-in table. Unknown tags, children of non-containers and refused attributes become
 * warnings. Unreadable or ill-formed input, a missing Window or root, or too deep nesting sets
 * lastError_ and yields null.
 */
#include "ui/builder.h"

#include <algorithm>
#include <map>

#include "common/xml/xml_document.h"
#include "ui/manager.h"

namespace kavrel {
namespace {

using Factory = std::unique_ptr<CControlUI> (*)();

// Make<T> turns each control type into a capture-free function, so the table can store plain
// function pointers.
template <typename T>
std::unique_ptr<CControlUI> Make() {
  return std::make_unique<T>();
}

// Skin tag -> control. New kinds are added here and nowhere else.
const std::map<Text, Factory>& Factories() {
  // The map is built on the first call only, since function-local static initialisation runs once.
  // It lives on the heap and is never destroyed, so it stays usable during shutdown. Lookups match
  // the tag text exactly, case included.
  static const auto* table = new std::map<Text, Factory>{
      {u"Control", &Make<CControlUI>},
      {u"Container", &Make<CContainerUI>},
      {u"VerticalLayout", &Make<CVerticalLayoutUI>},
      {u"HorizontalLayout", &Make<CHorizontalLayoutUI>},
      {u"TabLayout", &Make<CTabLayoutUI>},
      {u"Label", &Make<CLabelUI>},
      {u"Text", &Make<CTextUI>},
      {u"Button", &Make<CButtonUI>},
      {u"Option", &Make<COptionUI>},
      {u"Edit", &Make<CEditUI>},
      {u"ScrollBar", &Make<CScrollBarUI>},
      {u"List", &Make<CListUI>},
      {u"ListLabelElement", &Make<CListLabelElementUI>},
      {u"ListTextElement", &Make<CListTextElementUI>},
      {u"Combo", &Make<CComboUI>},
      {u"ActiveX", &Make<CActiveXUI>},
      {u"WebBrowser", &Make<CWebBrowserUI>},
  };
  return *table;
}

// Example: abc becomes "abc"; quotes inside the text are kept as they are.
Text Quote(TextView t) { return u"\"" + Text(t) + u"\""; }

// Visits the attributes of `a` in their order, a name written twice once,
// with its first value.
template <typename Visit>
void ForEachFirstAttribute(XmlAttributeEnumerator a, Visit visit) {
  // Example: name='b' text='x' name='again' visits name with 'b', then text; the second name is
  // skipped. Names are compared exactly, so "Name" and "name" are both visited.
  std::vector<TextView> seen;
  while (a.Next()) {
    if (std::find(seen.begin(), seen.end(), a.Name()) != seen.end()) continue;
    seen.push_back(a.Name());
    visit(a);
  }
}

}  // namespace

std::vector<Text> StartTagAttributeNames(TextView tag) {
  std::vector<Text> names;
  ForEachFirstAttribute(
      XmlAttributeEnumerator::OfStartTag(tag),
      [&names](const XmlAttributeEnumerator& a) { names.emplace_back(a.Name()); });
  return names;
}

std::unique_ptr<CControlUI> CDialogBuilder::CreateControl(TextView tag) {
  // A Text key is built because the map's default comparator only looks up by Text.
  auto it = Factories().find(Text(tag));
  return it == Factories().end() ? nullptr : it->second();
}

std::unique_ptr<CControlUI> CDialogBuilder::Create(TextView skinFile, CControlManagerUI* manager,
                                                   CustomFactory custom) {
  // Resetting at every call means a reused builder reports only its latest build, and an earlier
  // call's factory does not linger.
  lastError_.clear();
  warnings_.clear();
  custom_ = std::move(custom);
  XmlDocument doc;
  Text path = CControlManagerUI::ResolveResource(skinFile);
  // The path is resolved first so that the error quotes the resolved path. The tests look for the
  // file name in that message.
  if (skinFile.empty() || !doc.LoadFile(path)) {
    lastError_ = u"cannot read the skin file " + Quote(path);
    return nullptr;
  }
  return Build(doc, manager);
}

std::unique_ptr<CControlUI> CDialogBuilder::CreateFromText(TextView skinText,
                                                           CControlManagerUI* manager,
                                                           CustomFactory custom) {
  lastError_.clear();
  warnings_.clear();
  custom_ = std::move(custom);
  XmlDocument doc(skinText);
  return Build(doc, manager);
}

std::unique_ptr<CControlUI> CDialogBuilder::Build(XmlDocument& doc, CControlManagerUI* manager) {
  if (!doc.CheckWellFormed()) {
    lastError_ = u"the skin is not well-formed XML";
    return nullptr;
  }
  if (!doc.FindElement(u"Window")) {
    lastError_ = u"the skin has no <Window> element";
    return nullptr;
  }
  // With a null manager, window attributes and fonts are neither read nor warned about.
  if (manager) ApplyWindowAttributes(doc, manager);
  // A holder collects the one root control; it never reaches the caller.
  CContainerUI holder;
  // Depth 1 is the level of Window's children. The holder is a container, so any control is
  // accepted as a root there.
  if (!BuildChildren(doc, &holder, 1)) {
    // lastError_ is set; the holder deletes what was built.
    return nullptr;
  }
  if (holder.GetCount() == 0) {
    lastError_ = u"the skin has no root control";
    return nullptr;
  }
  // The extra roots are built anyway and then destroyed with the holder. There is one warning
  // however many there are.
  if (holder.GetCount() > 1) Warn(u"only the first root control is used");
  // The returned pointer takes ownership of the detached root, so the holder's destruction leaves
  // it alone.
  return std::unique_ptr<CControlUI>(holder.DetachAt(0));
}

bool CDialogBuilder::BuildChildren(XmlDocument& doc, CControlUI* parent, int depth) {
  // A call past kMaxDepth fails before reading anything. The false result then unwinds through
  // every enclosing call.
  if (depth > kMaxDepth) {
    lastError_ = u"the skin nests controls too deeply";
    return false;
  }
  // Null for a leaf such as Button. That leaf's child elements are still found, and each one is
  // skipped with a warning.
  auto* container = dynamic_cast<CContainerUI*>(parent);
  while (doc.FindChildElement()) {
    Text tag(doc.TagName(doc.ChildPosition()));
    // Font and Default are skipped only directly under Window. Deeper down they are handled like
    // any other tag.
    if (depth == 1 && tag == u"Font") {
      // Fonts belong to the window; handled by ApplyWindowAttributes.
      continue;
    }
    if (depth == 1 && tag == u"Default") continue;
    // The caller's factory goes first, so it can also override a built-in tag.
    std::unique_ptr<CControlUI> control = custom_ ? custom_(tag) : nullptr;
    if (!control) control = CreateControl(tag);
    if (!control) {
      Warn(u"unknown element <" + tag + u"> skipped");
      continue;
    }
    if (!container) {
      Warn(u"<" + tag + u"> inside a control that holds no children skipped");
      continue;
    }
    // Attributes are set before the control's own children are built and before it is attached
    // anywhere. A combo's "selectedid" relies on this order.
    ApplyAttributes(doc, control.get(), true);
    // This pointer is kept because release hands ownership to the container, and the control is
    // still needed as the recursion's parent.
    CControlUI* added = control.get();
    container->Add(control.release());
    if (!doc.EnterElement()) continue;
    bool ok = BuildChildren(doc, added, depth + 1);
    // Leaving before testing ok keeps the enter and leave calls paired on every path.
    doc.LeaveElement();
    if (!ok) return false;
  }
  return true;
}

void CDialogBuilder::ApplyAttributes(XmlDocument& doc, CControlUI* control, bool child) {
  // child reads the element FindChildElement just found; otherwise the main position is read.
  // index is kept to name the tag in warnings.
  const std::int32_t index = child ? doc.ChildPosition() : doc.MainPosition();
  XmlAttributeEnumerator attributes = child ? doc.ChildAttributes() : doc.Attributes();
  ForEachFirstAttribute(attributes, [&](const XmlAttributeEnumerator& a) {
    const Text name(a.Name());
    const Text value = a.Value();
    // One warning for each attribute the control refuses. Repeated names never reach SetAttribute.
    if (!control->SetAttribute(name, value)) {
      Warn(u"attribute " + name + u"=" + Quote(value) + u" of <" + Text(doc.TagName(index)) +
           u"> ignored");
    }
  });
}

void CDialogBuilder::ApplyWindowAttributes(XmlDocument& doc, CControlManagerUI* manager) {
  ForEachFirstAttribute(doc.Attributes(), [&](const XmlAttributeEnumerator& a) {
    const TextView name = a.Name();
    const Text value = a.Value();
    UiSize size;
    UiRect rect;
    bool ok = false;
    // Six names are known: four take a size and two take a rect. Any other name, or a value that
    // fails to parse, gives one warning. Example: size='wide,1' fails, so the initial size stays
    // 0,0.
    if (name == u"size") {
      if ((ok = ParseUiSize(value, &size))) manager->SetInitSize(size);
    } else if (name == u"roundcorner") {
      if ((ok = ParseUiSize(value, &size))) manager->SetRoundCorner(size);
    } else if (name == u"mininfo") {
      if ((ok = ParseUiSize(value, &size))) manager->SetMinInfo(size);
    } else if (name == u"maxinfo") {
      if ((ok = ParseUiSize(value, &size))) manager->SetMaxInfo(size);
    } else if (name == u"sizebox") {
      if ((ok = ParseUiRect(value, &rect))) manager->SetSizeBox(rect);
    } else if (name == u"caption") {
      if ((ok = ParseUiRect(value, &rect))) manager->SetCaptionRect(rect);
    }
    if (!ok) Warn(u"window attribute " + Text(name) + u"=" + Quote(value) + u" ignored");
  });
  // Fonts are the <Font> children of <Window>, numbered from 0 in order.
  while (doc.FindChildElement(u"Font")) ApplyFont(doc, manager);
  // Moves the cursor back to Window after the font walk, so BuildChildren can walk Window's
  // children from the start.
  doc.ResetMainPosition();
  doc.FindElement(u"Window");
}

void CDialogBuilder::ApplyFont(XmlDocument& doc, CControlManagerUI* manager) {
  UiFont font;
  Text face = doc.ChildAttributeValue(u"name");
  // An empty or missing name keeps the default face of UiFont.
  if (!face.empty()) font.face = face;
  int size = 0;
  // Only sizes from 1 to 200 are taken; '0', '300' or 'x' keep the default size.
  if (ParseUiInt(doc.ChildAttributeValue(u"size"), &size) && size > 0 && size <= 200)
    font.size = size;
  bool flag = false;
  if (ParseUiBool(doc.ChildAttributeValue(u"bold"), &flag)) font.bold = flag;
  if (ParseUiBool(doc.ChildAttributeValue(u"italic"), &flag)) font.italic = flag;
  if (ParseUiBool(doc.ChildAttributeValue(u"underline"), &flag)) font.underline = flag;
  // The font is added before the default check, so a default font also keeps its place in the
  // numbered list.
  manager->AddFont(font);
  if (ParseUiBool(doc.ChildAttributeValue(u"default"), &flag) && flag)
    manager->SetDefaultFont(font);
}

}  // namespace kavrel
