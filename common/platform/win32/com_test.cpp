#include "common/platform/win32/com.h"

#include <gtest/gtest.h>

#include <thread>

#include "common/platform/win32/com_apartment.h"

namespace kavrel {
namespace {

// A second interface of the counted object, reached through QueryInterface.
struct ISecond : IUnknown {};
const IID kIidSecond = {
    0x6c1a3c02, 0x51f4, 0x4c9e, {0x8e, 0x2b, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}};
const IID kIidAbsent = {
    0x6c1a3c03, 0x51f4, 0x4c9e, {0x8e, 0x2b, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}};

// A COM object whose reference count the test can read; it notes when the
// last reference goes instead of deleting itself.
class CountedObject : public ISecond {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == kIidSecond) {
      *out = static_cast<ISecond*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count; }
  ULONG STDMETHODCALLTYPE Release() override {
    if (count == 0) ++overReleased;
    return count == 0 ? 0 : --count;
  }
  ULONG count = 0;
  int overReleased = 0;
};

TEST(ComPtr, AdoptTakesTheReferenceAndReleasesItOnce) {
  CountedObject object;
  object.AddRef();
  { auto p = ComPtr<IUnknown>::Adopt(&object); }
  EXPECT_EQ(object.count, 0u);
  EXPECT_EQ(object.overReleased, 0);
}

TEST(ComPtr, SharingCopyingAndMovingKeepTheCountBalanced) {
  CountedObject object;
  {
    ComPtr<IUnknown> shared(&object);
    EXPECT_EQ(object.count, 1u);
    ComPtr<IUnknown> copy = shared;
    EXPECT_EQ(object.count, 2u);
    ComPtr<IUnknown> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(object.count, 2u);

    ComPtr<IUnknown> other(&object);
    other = moved;  // drops its own reference, takes one of moved's
    EXPECT_EQ(object.count, 3u);
    other = nullptr;
    EXPECT_EQ(object.count, 2u);
    shared = shared;
    EXPECT_EQ(object.count, 2u);
  }
  EXPECT_EQ(object.count, 0u);
  EXPECT_EQ(object.overReleased, 0);
}

TEST(ComPtr, ReceiveReleasesTheOldReferenceAndDetachKeepsIt) {
  CountedObject first, second;
  ComPtr<IUnknown> p(&first);
  first.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(p.Receive()));
  EXPECT_EQ(first.count, 1u);  // the old reference went before the new one came
  second.AddRef();
  *p.Receive() = &second;
  EXPECT_EQ(first.count, 0u);

  IUnknown* raw = p.Detach();
  EXPECT_FALSE(p);
  EXPECT_EQ(raw, &second);
  EXPECT_EQ(second.count, 1u);
  raw->Release();
}

TEST(ComPtr, QueryGivesAnotherInterfaceOrNothing) {
  CountedObject object;
  {
    ComPtr<IUnknown> p(&object);
    ComPtr<ISecond> second = p.Query<ISecond>(kIidSecond);
    ASSERT_TRUE(second);
    EXPECT_EQ(object.count, 2u);
    EXPECT_FALSE(p.Query<IUnknown>(kIidAbsent));
    EXPECT_TRUE(second.Query<IUnknown>());  // the interface's own identifier by default
    EXPECT_EQ(object.count, 2u);
    EXPECT_FALSE(ComPtr<IUnknown>().Query<IUnknown>());
  }
  EXPECT_EQ(object.count, 0u);
}

TEST(Bstr, HoldsTheWholeTextEmbeddedNullsIncluded) {
  const Text text(u"a\0b\u00e9", 4);
  Bstr b(text);
  ASSERT_TRUE(b);
  EXPECT_EQ(::SysStringLen(b.Get()), 4u);
  EXPECT_EQ(b.ToText(), text);
  EXPECT_EQ(Bstr(Text()).ToText(), Text());
  EXPECT_TRUE(Bstr(Text()));  // an empty string, not a missing one
  EXPECT_EQ(Bstr().ToText(), Text());
}

TEST(Bstr, OwnershipMovesAndCanBeHandedOver) {
  Bstr first(u"first");
  const BSTR raw = first.Get();
  Bstr second = std::move(first);
  EXPECT_FALSE(first);
  EXPECT_EQ(second.Get(), raw);

  *second.Receive() = ::SysAllocString(L"filled");
  EXPECT_EQ(second.ToText(), u"filled");

  BSTR handed = second.Release();
  EXPECT_FALSE(second);
  EXPECT_EQ(FromWide(handed), u"filled");
  ::SysFreeString(handed);
}

// The apartment is left exactly when it was entered: afterwards the thread
// enters anew (S_OK, not S_FALSE), and a thread already in the
// multithreaded apartment stays in it.
TEST(ComApartment, LeavesOnlyWhatItEntered) {
  for (const auto kind : {ComApartment::Kind::Com, ComApartment::Kind::Ole}) {
    std::thread([kind] {
      {
        ComApartment apartment(kind);
        EXPECT_TRUE(apartment.Entered());
      }
      EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
      ::CoUninitialize();
    }).join();
  }
  std::thread([] {
    ASSERT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    {
      ComApartment apartment;
      EXPECT_FALSE(apartment.Entered());
      EXPECT_EQ(apartment.Result(), RPC_E_CHANGED_MODE);
    }
    EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_FALSE);
    ::CoUninitialize();
    ::CoUninitialize();
  }).join();
}

}  // namespace
}  // namespace kavrel
