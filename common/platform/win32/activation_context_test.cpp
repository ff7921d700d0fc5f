#include "common/platform/win32/activation_context.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "common/platform/files.h"
#include "common/platform/testing/scoped_temp_folder.h"

namespace kavrel {
namespace {

// {6F0A2E31-52C4-4C7B-9E0D-1B7F3A90C001} and ...C002: classes that exist
// only in the manifests below.
constexpr GUID kFirstClass = {
    0x6f0a2e31, 0x52c4, 0x4c7b, {0x9e, 0x0d, 0x1b, 0x7f, 0x3a, 0x90, 0xc0, 0x01}};
constexpr GUID kSecondClass = {
    0x6f0a2e31, 0x52c4, 0x4c7b, {0x9e, 0x0d, 0x1b, 0x7f, 0x3a, 0x90, 0xc0, 0x02}};

std::string Manifest(const char* name, const char* clsid) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
             "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
             "  <assemblyIdentity type=\"win32\" name=\"") +
         name +
         "\" version=\"1.0.0.0\"/>\n"
         "  <file name=\"control.dll\">\n"
         "    <comClass clsid=\"" +
         clsid +
         "\" threadingModel=\"Apartment\"/>\n"
         "  </file>\n"
         "</assembly>\n";
}

// Whether the contexts active on the calling thread list `clsid` as a COM
// server, as CoCreateInstance asks.
bool ThreadSeesClass(const GUID& clsid) {
  ACTCTX_SECTION_KEYED_DATA data{};
  data.cbSize = sizeof data;
  return ::FindActCtxSectionGuid(0, nullptr, ACTIVATION_CONTEXT_SECTION_COM_SERVER_REDIRECTION,
                                 &clsid, &data) != 0;
}

class ScopedActivationContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    first = folder.File("first.manifest");
    second = folder.File("second.manifest");
    ASSERT_TRUE(WriteFileBytes(
        first, Manifest("Kavrel.Test.First", "{6F0A2E31-52C4-4C7B-9E0D-1B7F3A90C001}")));
    ASSERT_TRUE(WriteFileBytes(
        second, Manifest("Kavrel.Test.Second", "{6F0A2E31-52C4-4C7B-9E0D-1B7F3A90C002}")));
  }

  ScopedTempFolder folder{"kavrel_actctx"};
  Text first;
  Text second;
};

// A context is active exactly for the object's life, on its thread: the
// manifest's class is found inside the scope and not after it, and the
// thread's current context is the one made.
TEST_F(ScopedActivationContextTest, ActiveForItsScopeOnly) {
  ASSERT_FALSE(ThreadSeesClass(kFirstClass));
  {
    ScopedActivationContext context(AsWide(first));
    ASSERT_TRUE(context.Active()) << "error " << context.Error();
    EXPECT_EQ(context.Error(), 0u);
    EXPECT_TRUE(ThreadSeesClass(kFirstClass));
    EXPECT_FALSE(ThreadSeesClass(kSecondClass));
    HANDLE current = nullptr;
    ASSERT_TRUE(::GetCurrentActCtx(&current));
    EXPECT_EQ(current, context.Get());
    ::ReleaseActCtx(current);
  }
  EXPECT_FALSE(ThreadSeesClass(kFirstClass));
}

// Nested scopes stack: the inner one adds its classes, and when it goes the
// outer one is active again.
TEST_F(ScopedActivationContextTest, NestedScopesRestoreTheOuterContext) {
  ScopedActivationContext outer(AsWide(first));
  ASSERT_TRUE(outer.Active());
  {
    ScopedActivationContext inner(AsWide(second));
    ASSERT_TRUE(inner.Active());
    EXPECT_TRUE(ThreadSeesClass(kSecondClass));
  }
  EXPECT_FALSE(ThreadSeesClass(kSecondClass));
  EXPECT_TRUE(ThreadSeesClass(kFirstClass));
}

// A thread that was running already does not see the activation (creation
// there goes to the registry); a thread started inside the scope starts
// with the context active, as the system passes it on.
TEST_F(ScopedActivationContextTest, ThreadsRunningAlreadyDoNotSeeIt) {
  KernelHandle go(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(go);
  bool seenByRunning = true;
  std::thread running([&] {
    ::WaitForSingleObject(go.Get(), INFINITE);
    seenByRunning = ThreadSeesClass(kFirstClass);
  });
  {
    ScopedActivationContext context(AsWide(first));
    ASSERT_TRUE(context.Active());
    ::SetEvent(go.Get());
    running.join();
    bool seenByStarted = false;
    std::thread started([&] { seenByStarted = ThreadSeesClass(kFirstClass); });
    started.join();
    EXPECT_TRUE(seenByStarted);
  }
  EXPECT_FALSE(seenByRunning);
}

// A missing or broken manifest activates nothing, says why, and leaves the
// thread as it was.
TEST_F(ScopedActivationContextTest, NothingActiveWithoutAUsableManifest) {
  const Text notXml = folder.File("broken.manifest");
  ASSERT_TRUE(WriteFileBytes(notXml, "this is no manifest"));
  struct Case {
    const char* what;
    Text path;
  };
  for (const Case& c :
       {Case{"missing file", folder.File("absent.manifest")},
        Case{"missing folder", folder.File("absent/control.manifest")}, Case{"not XML", notXml}}) {
    SCOPED_TRACE(c.what);
    ScopedActivationContext outer(AsWide(first));
    ASSERT_TRUE(outer.Active());
    {
      ScopedActivationContext context(AsWide(c.path));
      EXPECT_FALSE(context.Active());
      EXPECT_NE(context.Error(), 0u);
      EXPECT_EQ(context.Get(), INVALID_HANDLE_VALUE);
      EXPECT_TRUE(ThreadSeesClass(kFirstClass));
    }
    EXPECT_TRUE(ThreadSeesClass(kFirstClass));
  }
  ScopedActivationContext missing(AsWide(folder.File("absent.manifest")));
  EXPECT_TRUE(missing.Error() == ERROR_FILE_NOT_FOUND || missing.Error() == ERROR_PATH_NOT_FOUND)
      << missing.Error();
}

}  // namespace
}  // namespace kavrel
