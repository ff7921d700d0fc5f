#include "ui/testing/test_class.h"

#include <utility>

#include "common/platform/win32/com_object.h"

namespace kavrel {

// Counted like any COM object: COM may still hold it (a creation under way
// on another thread) when its ScopedTestClass revokes it and lets go.
class ScopedTestClass::Factory final : public ComObject<IClassFactory> {
 public:
  explicit Factory(Maker make) : make_(std::move(make)) {}

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    IUnknown* object = make_();
    if (!object) return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  void* FindInterface(REFIID iid) override {
    return iid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
  }

  const Maker make_;
};

ScopedTestClass::ScopedTestClass(const CLSID& clsid, Maker make)
    : factory_(ComPtr<IClassFactory>::Adopt(new Factory(std::move(make)))) {
  result_ = ::CoRegisterClassObject(clsid, factory_.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie_);
  if (FAILED(result_)) cookie_ = 0;
}

ScopedTestClass::~ScopedTestClass() {
  if (cookie_) ::CoRevokeClassObject(cookie_);
}

}  // namespace kavrel
