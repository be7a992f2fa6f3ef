// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "ConvertFile.h"
#include "FileStream.h"
#include "HtmlConverter.h"
#include "MemC.h"
#include "PageHelpers.h"
#include "TestFiles.h"

namespace {

// Makes source the bytes input holds, from their start.
void Hold(CMemoryStream& input, const std::string& source) {
    input.Open(nullptr, OPEN_WRITE, nullptr);
    input.Write(source.data(), static_cast<unsigned>(source.size()));
    input.Seek(0, 0);
}

// Only a block comment carries over from one line to the next, and one the
// source leaves open ends with the page's text; a literal left open ends with
// its line, its span closed there.
TEST(ConvertAll, BlockCommentsSpanLinesLiteralsDoNot) {
    EXPECT_EQ("<span class=commblock>/* a\r\nb */</span> <span class=keyword>int</span>\r\n",
              PageBody(PageOf("/* a\nb */ int\n")));
    EXPECT_EQ("<span class=string>\"open</span>\r\n<span class=keyword>int</span>\r\n",
              PageBody(PageOf("\"open\nint\n")));
    EXPECT_EQ("<span class=commblock>/*/\r\nstill\r\n</span>", PageBody(PageOf("/*/\nstill")));
}

// A line far longer than the reading buffer is one page line, converted as one:
// a string across byte 1023 is one string span, and a character at bytes 1022
// and 1023 is not cut.
TEST(ConvertAll, LongLinesStayWhole) {
    const std::string head(1000, 'a');
    const std::string tail(1944, 'z');
    const std::string line =
        head + " \"" + std::string(25, 's') + "<>" + std::string(25, 't') + "\" " + tail;
    ASSERT_EQ(3000u, line.size());
    EXPECT_EQ("x\r\n" + head + " <span class=string>\"" + std::string(25, 's') + "&lt;&gt;" +
                  std::string(25, 't') + "\"</span> " + tail +
                  "\r\n<span class=keyword>int</span>\r\n",
              PageBody(PageOf("x\n" + line + "\r\nint")));

    const std::string utf8 = "// " + std::string(1019, 'a') + "\xc3\xa9";
    std::string page = PageOf(utf8 + "\n");
    EXPECT_NE(std::string::npos, page.find("charset=utf-8"));
    EXPECT_EQ("<span class=comment>" + utf8 + "</span>\r\n", PageBody(page));

    std::string huge(3 * 1024 * 1024, 'h');
    huge[2 * 1024 * 1024] = '\'';
    EXPECT_EQ(huge.substr(0, 2 * 1024 * 1024) + "<span class=string>" +
                  huge.substr(2 * 1024 * 1024) + "</span>\r\n",
              PageBody(PageOf(huge)));
}

TEST(ConvertAll, LinesAndTheirEnds) {
    EXPECT_EQ("\x01\r\n", PageBody(PageOf("\x01"))) << "a control byte is a word byte";
    EXPECT_EQ("\r\n\r\nx\r\n", PageBody(PageOf("\n\r\nx")));
    EXPECT_EQ("a\r\r\n", PageBody(PageOf("a\r\r\n")));
    EXPECT_EQ("a\r\n", PageBody(PageOf(std::string("a\0b\n", 4)))) << "a NUL ends what is shown";
}

// A byte order mark at the start of the source is shown as it stands, and the
// first word after it is found as if it were not there; anywhere else its bytes
// are word bytes like any others of 128 or more.
TEST(ConvertAll, ByteOrderMarkIsNoPartOfTheFirstWord) {
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        std::string source, body;
    } cases[] = {
        {bom + "int x;\n",
         bom + "<span class=keyword>int</span> x<span class=operator>;</span>\r\n"},
        {bom + "// note", bom + "<span class=comment>// note</span>\r\n"},
        {bom, bom + "\r\n"},
        {"\xEF\xBBint", "\xEF\xBBint\r\n"},
        {"x\n" + bom + "int", "x\r\n" + bom + "int\r\n"},
        {" " + bom + "int", " " + bom + "int\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::string page = PageOf(c.source);
        EXPECT_EQ(c.body, PageBody(page));
    }
    EXPECT_NE(std::string::npos, PageOf(bom + "int x;\n").find("charset=utf-8"));
}

// A word is cut where its line ends: in a source whose lines are looked at where
// they lie, the CR or LF that ends a line follows it and is a word byte to the
// tokenizer, and so are the bytes after it up to the source's end here (after a
// word longer than a window, which is followed window by window).
TEST(ConvertAll, WordsEndWithTheirLine) {
    const std::string word(100, 'x'), tail(200, 'z');
    EXPECT_EQ(
        "<span class=keyword>int</span>\r\n<span class=number>0x1F</span>\r\n"
        "<span class=keyword>return</span>\r\n" +
            word + "\r\n" + tail + "\r\n",
        PageBody(PageOf(std::string("int\r\n0x1F\nreturn\0y\n", 19) + word + "\r\n" + tail)));
}

// The input is read far ahead of the lines converted; the progress hook is told
// the bytes of whole lines converted, never what was only read, and the hook can
// stop the conversion. A line counts every byte it took, also those after a NUL
// that the page leaves out, and its CR LF.
TEST(ConvertAll, ProgressCountsTheLinesConverted) {
    // 100 bytes each, not a divisor of a read.
    for (const std::string& line :
         {std::string(99, 'x') + "\n", std::string("\0", 1) + std::string(98, 'x') + "\n",
          std::string(98, 'x') + "\r\n"}) {
        SCOPED_TRACE(line.substr(1, 1) + " " + std::to_string(line.find('\r')));
        std::string source;
        while (source.size() < 3u << 20) source += line;
        CMemoryStream input;
        Hold(input, source);
        TempDir dir;
        CHtmlConverter converter(&input);
        std::vector<uint64_t> reported;
        converter.SetProgressHook([&](uint64_t consumed) {
            reported.push_back(consumed);
            return reported.size() < 2;
        });
        converter.BeginPage(dir.File("p.htm").c_str());
        converter.ConvertAll();
        EXPECT_TRUE(converter.Stopped());
        ASSERT_EQ(2u, reported.size());
        for (uint64_t consumed : reported) {
            EXPECT_EQ(0u, consumed % line.size()) << consumed;
            EXPECT_GE(consumed, 1u << 20);
        }
        EXPECT_LT(reported[0], reported[1]);
    }
}

// Within a long line the hook is told how far into it the conversion has come,
// each MiB or so, counted from the line's start in the input; a hook that asks
// to stop there stops the conversion there. So it is for a line of many pieces
// and for a line that is one long piece.
TEST(ConvertAll, ProgressWithinALongLine) {
    const std::string first = "int x;\n";
    std::string pieces;
    while (pieces.size() < 8u << 20) pieces += "a<b&&c; ";
    const std::string body(8u << 20, 'a');
    const struct {
        const char* what;
        std::string line;
    } cases[] = {
        {"many pieces", pieces},
        {"a block comment", "/* " + body},
        {"a line comment", "// " + body},
        {"a string", "\"" + body},
        {"an operator run", std::string(8u << 20, '<')},
    };
    for (const auto& c : cases) {
        for (bool stopAsked : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (stopAsked ? ", a stop asked" : ", no stop asked"));
            const std::string& line = c.line;
            const std::string source = first + line + "\nint y;\n";
            CMemoryStream input;
            Hold(input, source);
            TempDir dir;
            CHtmlConverter converter(&input);
            std::vector<uint64_t> reported;
            converter.SetProgressHook([&](uint64_t consumed) {
                reported.push_back(consumed);
                return !stopAsked;
            });
            converter.BeginPage(dir.File("p.htm").c_str());
            converter.ConvertAll();
            EXPECT_EQ(stopAsked, converter.Stopped());
            std::vector<uint64_t> inLine;
            for (uint64_t consumed : reported) {
                if (consumed < first.size() + line.size()) inLine.push_back(consumed);
            }
            if (stopAsked) {
                ASSERT_EQ(1u, reported.size());
            } else {
                EXPECT_GE(inLine.size(), 6u);
                EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
            }
            ASSERT_FALSE(inLine.empty());
            EXPECT_GE(inLine.front(), first.size() + (1u << 20));
        }
    }
}

// A stop flag is looked at as each part of the page is written, so a stop takes
// within a line however long: nothing more is written, the conversion stops, and
// the unfinished page is removed, leaving what stood at its path.
TEST(ConvertAll, StopFlagTakesWithinALongLine) {
    std::string source;
    while (source.size() < 8u << 20) source += "a<b&&c; ";  // one line, of a 70 MB page
    CMemoryStream input;
    Hold(input, source);
    TempDir dir;
    const std::string page = dir.File("p.htm");
    ASSERT_TRUE(WriteBytes(page, "the older page"));
    std::atomic<bool> stop{true};
    CHtmlConverter converter(&input);
    converter.SetStopFlag(&stop);
    converter.BeginPage(page.c_str());
    converter.ConvertAll();
    EXPECT_TRUE(converter.Stopped());
    const std::vector<std::string> temporaries = Temporaries(dir.path());
    ASSERT_EQ(1u, temporaries.size());
    EXPECT_LE(ReadBytes(dir.File(temporaries[0])).size(), 64u * 1024);  // one part at most
    converter.EndPage();
    EXPECT_EQ("the older page", Abridged(ReadBytes(page)));
    EXPECT_EQ(std::vector<std::string>{}, Temporaries(dir.path()));
}

// An empty input stream gives just the head and the tail.
TEST(BeginPage, EmptyInputGivesFrameOnly) {
    TempDir dir;
    std::string path = dir.File("empty.htm");
    CMemoryStream input;
    {
        CHtmlConverter converter(&input);
        converter.BeginPage(path.c_str());
        EXPECT_FALSE(input.IsError()) << "an empty input is not asked for its place";
        converter.ConvertAll();
        converter.EndPage();
        EXPECT_FALSE(converter.PageFailed());
    }
    EXPECT_EQ(
        "<html>\r\n<head>\r\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\r\n"
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"mystyles.css\">\r\n"
        "</head>\r\n\r\n<body>\r\n"
        "<table border=0 cellspacing=0 cellpadding=0 width=\"100%\">\r\n"
        "<tr><td bgcolor=\"#ffffff\">\r\n<span class=source>\r\n<pre>\r\n"
        "</pre>\r\n</span>\r\n</td></tr></table>\r\n\r\n</body>\r\n</html>\r\n",
        ReadBytes(path));
}

// Telling the character set looks at the rest of the input only, and leaves the
// input where it was, so the conversion still sees every line from there (here
// cut from the block in place) and the end flag is still clear.
TEST(BeginPage, CharsetCheckLeavesInputWhereItWas) {
    TempDir dir;
    std::string source = dir.File("u.cpp");
    const std::string rest(100, 'x');
    ASSERT_TRUE(WriteBytes(source, "\xa9\n\xc3\xa9\n" + rest + "\n"));
    CMemoryStream input;
    ASSERT_TRUE(input.Open(source.c_str(), OPEN_READ, nullptr));
    char line[8];
    ASSERT_TRUE(input.GetLine(line, sizeof line));
    CHtmlConverter converter(&input);
    converter.BeginPage(dir.File("u.htm").c_str());
    EXPECT_EQ(2, input.Tell());
    EXPECT_FALSE(input.IsEof());
    converter.ConvertAll();
    converter.EndPage();
    std::string page = ReadBytes(dir.File("u.htm"));
    EXPECT_NE(std::string::npos, page.find("charset=utf-8"));
    EXPECT_EQ("\xc3\xa9\r\n" + rest + "\r\n", PageBody(page));
}

// Any other stream is read a chunk at a time to tell the character set, then put
// back where it was: a non-ASCII character after the first chunk decides.
TEST(BeginPage, CharsetCheckReadsOtherStreamsAndGoesBack) {
    TempDir dir;
    std::string source = dir.File("f.cpp");
    const std::string first(70000, 'a');
    ASSERT_TRUE(WriteBytes(source, first + "\n\xc3\xa9\n"));
    CFileStream input;
    ASSERT_TRUE(input.Open(source.c_str(), OPEN_READ | OPEN_BINARY, nullptr));
    CHtmlConverter converter(&input);
    converter.BeginPage(dir.File("f.htm").c_str());
    converter.ConvertAll();
    converter.EndPage();
    std::string page = ReadBytes(dir.File("f.htm"));
    EXPECT_NE(std::string::npos, page.find("charset=utf-8"));
    EXPECT_EQ(first + "\r\n\xc3\xa9\r\n", PageBody(page));
}

TEST(BeginPage, CharsetFollowsTheSource) {
    const struct {
        const char* source;
        const char* charset;
    } cases[] = {
        {"int x;\n", "iso-8859-1"},
        {"// \xc2\xa9 2026\n", "utf-8"},
        {"// \xf0\x9f\x98\x80\n", "utf-8"},
        {"// \xa9 2026\n", "iso-8859-1"},
        {"// \xc0\xaf overlong\n", "iso-8859-1"},
        {"// \xe0\x9f\xbf overlong\n", "iso-8859-1"},
        {"// \xe0\xa0\x80 the first of three bytes\n", "utf-8"},
        {"// \xf0\x8f\xbf\xbf overlong\n", "iso-8859-1"},
        {"// \xf0\x90\x80\x80 the first of four bytes\n", "utf-8"},
        {"// \xed\xa0\x80 surrogate\n", "iso-8859-1"},
        {"// \xed\x9f\xbf the last before the surrogates\n", "utf-8"},
        {"// \xf4\x90\x80\x80 too high\n", "iso-8859-1"},
        {"// \xf4\x8f\xbf\xbf the highest\n", "utf-8"},
        {"// cut \xe2\x82", "iso-8859-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::string page = PageOf(c.source);
        EXPECT_NE(std::string::npos, page.find(std::string("charset=") + c.charset + "\">"));
    }
    // ASCII is skipped many bytes at a time: a byte that decides stands in every
    // place of those steps.
    for (size_t at = 0; at < 64; ++at) {
        SCOPED_TRACE(at);
        const std::string before(at, 'a'), after(64, 'a');
        EXPECT_NE(std::string::npos, PageOf(before + "\xa9" + after).find("charset=iso-8859-1"));
        EXPECT_NE(std::string::npos, PageOf(before + "\xc3\xa9" + after).find("charset=utf-8"));
    }
}

TEST(BeginPage, PageInMissingFolderFailsAndWritesNothing) {
    TempDir dir;
    std::string path = dir.File("missing/page.htm");
    CHtmlConverter converter(nullptr);
    converter.BeginPage(path.c_str());
    converter.ConvertLine("int x;");
    converter.EndPage();
    EXPECT_TRUE(converter.PageFailed());
    EXPECT_FALSE(FileExists(path));
}

}  // namespace
