// ScopedTestClass: a COM class registered for the test process while it
// lives (CoRegisterClassObject, nothing written to the registry), whose
// objects a function of the test makes. Hosts under test then create the
// class by its identifier as they would a real control. Windows only; only
// tests link it.
//
// Threads: made and destroyed on one thread with COM initialised; objects
// are made on the threads that ask for them.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <functional>

#include "common/platform/win32/com.h"

namespace kavrel {

class ScopedTestClass {
 public:
  // `make` answers a new object holding one reference (given up once the
  // caller has the interface it asked for), or null when it cannot.
  using Maker = std::function<IUnknown*()>;

  ScopedTestClass(const CLSID& clsid, Maker make);
  ~ScopedTestClass();
  ScopedTestClass(const ScopedTestClass&) = delete;
  ScopedTestClass& operator=(const ScopedTestClass&) = delete;

  bool Registered() const { return cookie_ != 0; }
  // What CoRegisterClassObject answered.
  HRESULT Result() const { return result_; }

 private:
  class Factory;
  // Ours; the registration holds one more until it is revoked.
  ComPtr<IClassFactory> factory_;
  DWORD cookie_ = 0;
  HRESULT result_ = E_FAIL;
};

}  // namespace kavrel
