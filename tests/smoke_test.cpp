/*
 * Loads a twelve-byte text file into a small viewer and checks that its state records that size.
 */
#include <gtest/gtest.h>
#include "harness.h"
using namespace testing_support;
TEST(Smoke, LoadsAFile)
{
    TempDir dir;
    WriteBytes(dir.File("a.txt"), "hello\nworld\n");
    Viewer viewer(300, 200);
    ASSERT_NE(viewer.window(), nullptr);
    EXPECT_NE(viewer.Load(dir.File("a.txt")), 0);
    EXPECT_EQ(viewer.state()->fileSize, 12u);
}
