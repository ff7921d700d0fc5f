#include "common/platform/testing/scoped_temp_folder.h"

#include <gtest/gtest.h>

#include "common/platform/file_stamp.h"
#include "common/platform/files.h"

namespace kavrel {
namespace {

// Two folders made in one test are different, empty and real; leaving the
// scope deletes each with what was put in it, read-only files and sub-folders
// included.
TEST(ScopedTempFolderTest, FreshFoldersThatGoWithTheirContents) {
  Text first, second;
  {
    ScopedTempFolder a("kavrel_scratch"), b("kavrel_scratch");
    first = a.Path();
    second = b.Path();
    ASSERT_NE(first, second);
    ASSERT_EQ(first.back(), PathSeparator());
    EXPECT_TRUE(FolderExists(first));
    EXPECT_TRUE(ListSubfolders(first).empty());

    ASSERT_TRUE(CreateFolder(a.File("inner")));
    const Text readOnly = a.File("inner/ro.txt");
    EXPECT_EQ(readOnly, first + u"inner" + PathSeparator() + u"ro.txt");
    ASSERT_TRUE(WriteFileBytes(readOnly, "x"));
    ASSERT_TRUE(SetFileStampAttributes(readOnly, kFileAttributeReadOnly, 0));
    EXPECT_EQ(a.Utf8Path(), TextToUtf8(first));
  }
  EXPECT_FALSE(FolderExists(first));
  EXPECT_FALSE(FolderExists(second));
}

}  // namespace
}  // namespace kavrel
