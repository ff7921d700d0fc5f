// The calling thread's membership of a single-threaded COM apartment, for
// as long as a ComApartment lives (Windows builds only). Made and destroyed
// on the same thread, before and after every COM object the thread uses.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <ole2.h>

namespace kavrel {

// The calling thread in a single-threaded apartment for this object's life:
// plain COM, or OLE (which also needs it for in-place controls, drag and
// drop and the clipboard). Left only when entering succeeded.
class ComApartment {
 public:
  enum class Kind { Com, Ole };
  explicit ComApartment(Kind kind = Kind::Com)
      : kind_(kind),
        result_(kind == Kind::Ole ? ::OleInitialize(nullptr)
                                  : ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (!Entered()) return;
    if (kind_ == Kind::Ole)
      ::OleUninitialize();
    else
      ::CoUninitialize();
  }
  // False when the thread is in a multithreaded apartment already, or COM
  // could not start.
  bool Entered() const { return SUCCEEDED(result_); }
  HRESULT Result() const { return result_; }

 private:
  Kind kind_;
  HRESULT result_;
};

}  // namespace kavrel
