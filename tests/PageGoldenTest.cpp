// SPDX-License-Identifier: MIT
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
// tests/data/<fixture>.htm, or writes that golden page when recording. Returns
// the page.
std::string ExpectGolden(const std::string& fixture) {
    SCOPED_TRACE(fixture);
    TempDir dir;
    std::string source = dir.File(fixture);
    EXPECT_TRUE(WriteBytes(source, ReadBytes(kData + "/" + fixture)));
    EXPECT_EQ(ConvertOutcome::PageWritten, ConvertFile(source).outcome);
    std::string page = ReadBytes(PagePathFor(source));
    std::string golden = kData + "/" + fixture + ".htm";
    const char* record = std::getenv("BUILDHTML_RECORD");
    if (record && *record == '1') {
        EXPECT_TRUE(WriteBytes(golden, page));
    } else {
        EXPECT_EQ(ReadBytes(golden), page);
    }
    return page;
}

// An LF source and its CR LF twin give the same page. Each twin has its own
// golden page, so recording cannot hide a difference between them.
TEST(GoldenPage, LineEndsOfEitherKindGiveOnePage) {
    std::string lf = ExpectGolden("hello_lf.cpp");
    std::string crlf = ExpectGolden("hello_crlf.cpp");
    EXPECT_TRUE(lf == crlf) << "the LF and CR LF twins give different pages";
}

TEST(GoldenPage, BlockCommentOverLines) {
    ExpectGolden("block_comment.c");
}

// Each literal left open closes its span at its line's end.
TEST(GoldenPage, OpenLiterals) {
    ExpectGolden("open_literal.cpp");
}

// An empty source: the head, then the tail, declared ISO-8859-1.
TEST(GoldenPage, EmptySource) {
    ExpectGolden("empty.cpp");
}

// A 1500-byte line is one page line.
TEST(GoldenPage, LongLineWhole) {
    ExpectGolden("long_line.cpp");
}

TEST(GoldenPage, CharacterSets) {
    ExpectGolden("utf8.cpp");
    ExpectGolden("latin1.cpp");
}

}  // namespace
