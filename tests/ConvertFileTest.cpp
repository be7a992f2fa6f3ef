#include "ConvertFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"

namespace {

class ConvertFileTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string source = dir.File("main.cpp");
    std::string page = dir.File("main.cpp.htm");
};

TEST_F(ConvertFileTest, PageBesideSource) {
    EXPECT_EQ(dir.File("x.h.htm"), PagePathFor(dir.File("x.h")));
    ASSERT_TRUE(WriteBytes(source, "int main() { return 0; }\n"));
    EXPECT_EQ(ConvertOutcome::PageWritten, ConvertFile(source));
    EXPECT_NE(std::string::npos, ReadBytes(page).find("<span class=keyword>int</span> main"));
}

// Converting again, or with a fresh start, gives the same bytes; an older page
// is overwritten.
TEST_F(ConvertFileTest, SameSourceGivesSamePage) {
    ASSERT_TRUE(WriteBytes(source, "/* x */ int y = 1;\n"));
    ASSERT_TRUE(WriteBytes(page, std::string(5000, 'o')));
    ASSERT_EQ(ConvertOutcome::PageWritten, ConvertFile(source));
    std::string first = ReadBytes(page);
    ASSERT_EQ(ConvertOutcome::PageWritten, ConvertFile(source));
    EXPECT_EQ(first, ReadBytes(page));
    EXPECT_EQ(std::string::npos, first.find('o' + std::string(10, 'o')));
}

TEST_F(ConvertFileTest, MissingOrEmptySourceTouchesNoPage) {
    EXPECT_EQ(ConvertOutcome::SourceNotLoadable, ConvertFile(source));
    EXPECT_FALSE(FileExists(page));
    ASSERT_TRUE(WriteBytes(source, ""));
    ASSERT_TRUE(WriteBytes(page, "older page"));
    EXPECT_EQ(ConvertOutcome::SourceNotLoadable, ConvertFile(source));
    EXPECT_EQ("older page", ReadBytes(page));
}

// /dev/full takes the open but fails every write: a full disk.
TEST_F(ConvertFileTest, FullDiskIsNotWritable) {
    ASSERT_TRUE(WriteBytes(source, "int x;\n"));
    ASSERT_EQ(0, symlink("/dev/full", page.c_str()));
    EXPECT_EQ(ConvertOutcome::PageNotWritable, ConvertFile(source));
    EXPECT_EQ("int x;\n", ReadBytes(source));
}

TEST_F(ConvertFileTest, PagePathThatIsAFolderIsNotWritable) {
    ASSERT_TRUE(WriteBytes(source, "int x;\n"));
    ASSERT_EQ(0, mkdir(page.c_str(), 0755));
    EXPECT_EQ(ConvertOutcome::PageNotWritable, ConvertFile(source));
}

TEST_F(ConvertFileTest, PageInFolderWithoutRightsIsNotWritable) {
    if (geteuid() == 0) {
        GTEST_SKIP() << "root may write into any folder";
    }
    std::string folder = dir.File("locked");
    ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
    std::string locked = folder + "/a.cpp";
    ASSERT_TRUE(WriteBytes(locked, "int x;\n"));
    ASSERT_EQ(0, chmod(folder.c_str(), 0555));
    EXPECT_EQ(ConvertOutcome::PageNotWritable, ConvertFile(locked));
    EXPECT_FALSE(FileExists(locked + ".htm"));
}

}  // namespace
