// The update description through the system's XML DOM document (COM).
#include <windows.h>
#include <objbase.h>
#include <msxml.h>
#include <oleauto.h>

#include "common/platform/win32/com.h"
#include "common/platform/win32/com_apartment.h"
#include "updater/update_files.h"

namespace kavrel {
namespace {

// IID_IXMLDOMDocument; spelled out because the import libraries of the
// cross compiler do not all carry it.
const IID kIidXmlDomDocument = {
    0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

// Loads `path` into a COM DOM document and, for each element named File anywhere below the
// document element, collects its element children as name and text pairs in document order.
// Returns false if the document cannot be created, loaded or given a root. The caller must already
// have COM initialised.
bool ReadWithDom(const Text& path, std::vector<DescribedFile>& files) {
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(L"Msxml2.DOMDocument", &clsid))) return false;
  ComPtr<IXMLDOMDocument> doc;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, kIidXmlDomDocument,
                              reinterpret_cast<void**>(doc.Receive()))) ||
      !doc)
    return false;
  // Synchronous loading makes load return only once parsing has finished, so `loaded` is final
  // when it is checked.
  if (FAILED(doc->put_async(VARIANT_FALSE))) return false;

  Bstr pathText(path);
  VARIANT source;
  VariantInit(&source);
  source.vt = VT_BSTR;
  source.bstrVal = pathText.Get();  // still owned by pathText
  VARIANT_BOOL loaded = VARIANT_FALSE;
  if (FAILED(doc->load(source, &loaded)) || loaded != VARIANT_TRUE) return false;

  ComPtr<IXMLDOMElement> root;
  if (FAILED(doc->get_documentElement(root.Receive())) || !root) return false;
  ComPtr<IXMLDOMNodeList> list;
  Bstr fileTag(u"File");
  // getElementsByTagName matches File elements at any depth below the root, not only direct
  // children.
  if (FAILED(root->getElementsByTagName(fileTag.Get(), list.Receive())) || !list) return false;
  long count = 0;
  if (FAILED(list->get_length(&count))) return false;

  for (long i = 0; i < count; ++i) {
    ComPtr<IXMLDOMNode> file;
    // A File item that cannot be fetched is skipped, and the remaining items are still read.
    if (FAILED(list->get_item(i, file.Receive())) || !file) continue;
    DescribedFile children;
    ComPtr<IXMLDOMNode> child;
    file->get_firstChild(child.Receive());
    while (child) {
      DOMNodeType type = NODE_INVALID;
      child->get_nodeType(&type);
      // Only element children count; text, comment and other nodes are passed over.
      if (type == NODE_ELEMENT) {
        Bstr name, text;
        child->get_nodeName(name.Receive());
        child->get_text(text.Receive());
        children.emplace_back(name.ToText(), text.ToText());
      }
      ComPtr<IXMLDOMNode> next;
      child->get_nextSibling(next.Receive());
      child = std::move(next);
    }
    // A File element with no element children still adds an empty entry.
    files.push_back(std::move(children));
  }
  return true;
}

}  // namespace

bool ReadDescriptionWithPlatform(const Text& path, std::vector<DescribedFile>& files) {
  // Every false return in ReadWithDom comes before any entry is added, so a failed read leaves
  // `files` empty.
  files.clear();
  // ReadWithDom's COM pointers are all released when it returns, before this apartment object is
  // destroyed at the end of the scope.
  const ComApartment com;
  return ReadWithDom(path, files);
}

}  // namespace kavrel
