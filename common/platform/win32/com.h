// Owners for COM (Windows builds only): ComPtr holds one reference to an
// interface, Bstr one system string. Each releases exactly what it holds,
// once, when it goes. The thread's apartment itself: com_apartment.h; the
// IUnknown part of the COM objects we make: com_object.h.
//
// Like the objects they own, they belong to the apartment (thread) that made
// them; neither locks.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <oleauto.h>

#include <cstddef>
#include <utility>

#include "common/platform/text.h"

namespace kavrel {

// One reference to a COM interface. Copies add a reference, moves carry it.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Shares `p`: adds a reference of its own.
  explicit ComPtr(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  // Takes over a reference the caller already holds (an object just made
  // with a count of one, an out-parameter filled by hand).
  static ComPtr Adopt(T* p) {
    ComPtr c;
    c.p_ = p;
    return c;
  }
  ComPtr(const ComPtr& other) : ComPtr(other.p_) {}
  ComPtr(ComPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  // Hands the reference to the caller, who must release it (named so that
  // it cannot be mistaken for the interface's own Release).
  [[nodiscard]] T* Detach() { return std::exchange(p_, nullptr); }
  // For out-parameters (QueryInterface, CoCreateInstance, Get... calls):
  // drops the current reference first, so nothing leaks when reused.
  T** Receive() {
    Reset();
    return &p_;
  }
  // Another interface of the same object; null when it has none.
  template <typename U>
  ComPtr<U> Query(REFIID iid = __uuidof(U)) const {
    ComPtr<U> out;
    if (p_) p_->QueryInterface(iid, reinterpret_cast<void**>(out.Receive()));
    return out;
  }

 private:
  T* p_ = nullptr;
};

// One BSTR from the system allocator. Move-only.
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(TextView text)
      : b_(::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()),
                               static_cast<UINT>(text.size()))) {}
  Bstr(Bstr&& other) noexcept : b_(other.Release()) {}
  Bstr& operator=(Bstr&& other) noexcept {
    if (this != &other) {
      ::SysFreeString(b_);
      b_ = other.Release();
    }
    return *this;
  }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { ::SysFreeString(b_); }

  BSTR Get() const { return b_; }
  explicit operator bool() const { return b_ != nullptr; }
  // The string's own length, embedded nulls included.
  Text ToText() const { return b_ ? FromWide(b_, ::SysStringLen(b_)) : Text(); }
  // For out-parameters: frees the current string first.
  BSTR* Receive() {
    ::SysFreeString(std::exchange(b_, nullptr));
    return &b_;
  }
  // Hands the string to the caller (a callee that takes ownership).
  [[nodiscard]] BSTR Release() { return std::exchange(b_, nullptr); }

 private:
  BSTR b_ = nullptr;
};

}  // namespace kavrel
