// The IUnknown part of a COM object made on the heap (Windows builds only):
// one reference count, safe from any thread, that deletes the object when it
// reaches zero, and a QueryInterface that answers IUnknown (as the first
// interface listed) and whatever the object's FindInterface answers. An
// object starts with one reference, the creator's (ComPtr::Adopt takes it).
//
//   class Sink final : public ComObject<IFirst, ISecond> {
//     void* FindInterface(REFIID iid) override {
//       if (iid == IID_IFirst) return static_cast<IFirst*>(this);
//       if (iid == IID_ISecond) return static_cast<ISecond*>(this);
//       return nullptr;
//     }
//     ...
//   };
#pragma once

#include <windows.h>
#include <unknwn.h>

#include <atomic>

namespace kavrel {

template <typename First, typename... Rest>
class ComObject : public First, public Rest... {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = iid == IID_IUnknown ? static_cast<First*>(this) : FindInterface(iid);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  // The object as the interface `iid` (never IUnknown), or null when it is
  // not one of its interfaces.
  virtual void* FindInterface(REFIID iid) = 0;

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace kavrel
