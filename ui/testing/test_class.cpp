#include "ui/testing/test_class.h"

#include <utility>

namespace kavrel {

// Lives as long as its ScopedTestClass, which revokes it first.
class ScopedTestClass::Factory final : public IClassFactory {
 public:
  explicit Factory(Maker make) : make_(std::move(make)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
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
  const Maker make_;
};

ScopedTestClass::ScopedTestClass(const CLSID& clsid, Maker make)
    : factory_(std::make_unique<Factory>(std::move(make))) {
  result_ = ::CoRegisterClassObject(clsid, factory_.get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie_);
  if (FAILED(result_)) cookie_ = 0;
}

ScopedTestClass::~ScopedTestClass() {
  if (cookie_) ::CoRevokeClassObject(cookie_);
}

}  // namespace kavrel
