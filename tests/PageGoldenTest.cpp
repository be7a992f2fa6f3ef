// Whole pages compared with the golden pages in tests/data.
//
// After an intended change to the pages, regenerate the golden pages with
//   BUILDHTML_RECORD=1 build/bin/buildhtml_tests --gtest_filter='GoldenPage*'
// and read the diff before committing it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ConvertFile.h"
#include "TestFiles.h"

namespace {

const std::string kData = BUILDHTML_TEST_DATA;

// Converts a copy of tests/data/<fixture> and compares its page with
// tests/data/<golden>, or writes the golden page when recording.
void ExpectGolden(const std::string& fixture, const std::string& golden) {
    SCOPED_TRACE(fixture);
    TempDir dir;
    std::string source = dir.File(fixture);
    ASSERT_TRUE(WriteBytes(source, ReadBytes(kData + "/" + fixture)));
    ASSERT_EQ(ConvertOutcome::PageWritten, ConvertFile(source).outcome);
    std::string page = ReadBytes(PagePathFor(source));
    const char* record = std::getenv("BUILDHTML_RECORD");
    if (record && *record == '1') {
        ASSERT_TRUE(WriteBytes(kData + "/" + golden, page));
        return;
    }
    EXPECT_EQ(ReadBytes(kData + "/" + golden), page);
}

// An LF source and its CR LF twin give the same page.
TEST(GoldenPage, LineEndsOfEitherKindGiveOnePage) {
    ExpectGolden("hello_lf.cpp", "hello.cpp.htm");
    ExpectGolden("hello_crlf.cpp", "hello.cpp.htm");
}

TEST(GoldenPage, BlockCommentOverLines) { ExpectGolden("block_comment.c", "block_comment.c.htm"); }

// A 1500-byte line is shown as two page lines: 1023 bytes, then 477.
TEST(GoldenPage, LongLineInTwoPieces) { ExpectGolden("long_line.cpp", "long_line.cpp.htm"); }

TEST(GoldenPage, CharacterSets) {
    ExpectGolden("utf8.cpp", "utf8.cpp.htm");
    ExpectGolden("latin1.cpp", "latin1.cpp.htm");
}

}  // namespace
