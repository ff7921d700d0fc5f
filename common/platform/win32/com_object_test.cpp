#include "common/platform/win32/com_object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "common/platform/win32/com.h"

namespace kavrel {
namespace {

struct IFirst : IUnknown {};
struct ISecond : IUnknown {};
const IID kIidFirst = {
    0x1d3e7a10, 0x2b4c, 0x4f61, {0x9a, 0x0e, 0x51, 0x62, 0x73, 0x84, 0x95, 0xa6}};
const IID kIidSecond = {
    0x1d3e7a11, 0x2b4c, 0x4f61, {0x9a, 0x0e, 0x51, 0x62, 0x73, 0x84, 0x95, 0xa6}};
const IID kIidAbsent = {
    0x1d3e7a12, 0x2b4c, 0x4f61, {0x9a, 0x0e, 0x51, 0x62, 0x73, 0x84, 0x95, 0xa6}};

// Two interfaces; counts its destructions in a counter of the test.
class TwoFaced final : public ComObject<IFirst, ISecond> {
 public:
  explicit TwoFaced(int& destroyed) : destroyed_(destroyed) {}

 private:
  ~TwoFaced() override { ++destroyed_; }
  void* FindInterface(REFIID iid) override {
    if (iid == kIidFirst) return static_cast<IFirst*>(this);
    if (iid == kIidSecond) return static_cast<ISecond*>(this);
    return nullptr;
  }

  int& destroyed_;
};

TEST(ComObject, StartsWithOneReferenceAndIsDeletedWhenTheLastGoes) {
  int destroyed = 0;
  IFirst* object = new TwoFaced(destroyed);
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->AddRef(), 3u);
  EXPECT_EQ(object->Release(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

// IUnknown is the first interface, whichever interface is asked: the
// object's identity. Each answer carries a reference of its own.
TEST(ComObject, QueryInterfaceAnswersIUnknownAndTheListedInterfaces) {
  int destroyed = 0;
  {
    auto first = ComPtr<IFirst>::Adopt(new TwoFaced(destroyed));
    ComPtr<ISecond> second = first.Query<ISecond>(kIidSecond);
    ASSERT_TRUE(second);
    EXPECT_NE(static_cast<void*>(second.Get()), static_cast<void*>(first.Get()));

    const ComPtr<IUnknown> viaFirst = first.Query<IUnknown>(IID_IUnknown);
    const ComPtr<IUnknown> viaSecond = second.Query<IUnknown>(IID_IUnknown);
    EXPECT_EQ(viaFirst.Get(), static_cast<IUnknown*>(first.Get()));
    EXPECT_EQ(viaSecond.Get(), viaFirst.Get());
    EXPECT_EQ(second.Query<IFirst>(kIidFirst).Get(), first.Get());

    // first, second, viaFirst, viaSecond: one more and back.
    EXPECT_EQ(first->AddRef(), 5u);
    EXPECT_EQ(first->Release(), 4u);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(ComObject, QueryInterfaceRefusesOthersWithoutAReference) {
  int destroyed = 0;
  IFirst* object = new TwoFaced(destroyed);
  void* out = object;
  EXPECT_EQ(object->QueryInterface(kIidAbsent, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(object->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

// References taken and given back on several threads at once lose no count:
// the object is still there after them and goes with its last reference.
TEST(ComObject, CountsReferencesFromSeveralThreads) {
  int destroyed = 0;
  IFirst* object = new TwoFaced(destroyed);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([object, &go] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < 200000; ++i) {
        object->AddRef();
        object->Release();
      }
    });
  }
  go = true;
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(object->AddRef(), 2u);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace kavrel
