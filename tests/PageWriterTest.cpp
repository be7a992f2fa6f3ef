// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <string>

#include "FileStream.h"
#include "MemC.h"
#include "PageHelpers.h"
#include "PageWriter.h"

namespace {

// The bytes with "&", "<" and ">" as a page must have them.
std::string Escaped(const std::string& bytes) {
    std::string out;
    for (char c : bytes) {
        out += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    }
    return out;
}

// A page writer over a memory stream, and what reached the stream.
class PageWriterTest : public ::testing::Test {
protected:
    PageWriterTest() { page.Open(nullptr, OPEN_WRITE, nullptr); }
    std::string Written() {
        EXPECT_TRUE(writer.Flush());
        std::string out(page.GetSize(), '\0');
        page.Seek(0, 0);
        out.resize(page.Read(out.data(), static_cast<unsigned>(out.size())));
        page.Seek(0, 2);
        return out;
    }

    CMemoryStream page;
    CPageWriter writer{&page};
};

// Each class's literals around its bytes; words go as they stand, everything
// else through the escaping.
TEST_F(PageWriterTest, EachClassHasItsLiterals) {
    const struct {
        PieceClass c;
        const char* want;
    } cases[] = {
        {PieceClass::kPlain, "a_b"},
        {PieceClass::kKeyword, "<span class=keyword>a_b</span>"},
        {PieceClass::kNumber, "<span class=number>a_b</span>"},
        {PieceClass::kOperator, "<span class=operator>a_b</span>"},
        {PieceClass::kLineComment, "<span class=comment>a_b</span>"},
        {PieceClass::kBlockComment, "<span class=commblock>a_b</span>"},
        {PieceClass::kString, "<span class=string>a_b</span>"},
        {PieceClass::kCharacter, "<span class=string>a_b</span>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        writer.Piece(c.c, WithSlack("a_b").c_str(), 3);
        EXPECT_EQ(c.want, Written());
        writer.Open(c.c);
        writer.Text(WithSlack("a_b").c_str(), 3);
        writer.Close(c.c);
        EXPECT_EQ(std::string(c.want) + c.want, Written());
        page.Open(nullptr, OPEN_WRITE, nullptr);
    }
    writer.Piece(PieceClass::kOperator, WithSlack("<&>").c_str(), 3);
    writer.Open(PieceClass::kString);
    writer.Text(WithSlack("\"<&>").c_str(), 4);
    writer.Continue(PieceClass::kBlockComment);
    EXPECT_EQ("<span class=operator>&lt;&amp;&gt;</span><span class=string>\"&lt;&amp;&gt;",
              Written());
}

// TextUntil writes up to the first stop, escaping on the way, wherever the stop
// and the entity bytes stand against the steps it takes; what lies past the end,
// stops and entity bytes here, is neither stopped at nor written.
TEST_F(PageWriterTest, TextUntilStopsAtTheFirstStop) {
    for (size_t length = 0; length <= 40; ++length) {
        for (size_t entity = 0; entity <= length; ++entity) {
            for (size_t stop = 0; stop <= length; ++stop) {
                std::string text(length, 'x');
                if (entity < length) text[entity] = "&<>"[entity % 3];
                if (stop < length) text[stop] = stop % 2 ? '"' : '\\';
                size_t first = text.find_first_of("\"\\");
                if (first == std::string::npos) first = length;
                std::string slack;
                while (slack.size() < kSourceSlack) slack += "<\"&\\";
                text += slack;
                const char* at = writer.TextUntil<'"', '\\'>(text.data(), text.data() + length);
                ASSERT_EQ(first, static_cast<size_t>(at - text.data())) << text.substr(0, length);
                ASSERT_EQ(Escaped(text.substr(0, first)), Written()) << text.substr(0, length);
                page.Open(nullptr, OPEN_WRITE, nullptr);
            }
        }
    }
}

// Pieces and bodies far larger than the writer's buffer come out whole.
TEST_F(PageWriterTest, LongPiecesAndBodies) {
    std::string body;
    for (size_t i = 0; body.size() < 300 * 1024; ++i)
        body += i % 7 ? std::string(i % 50, 'b') : "<&>";
    std::string word(200 * 1024, 'w');
    const std::string bodyInLine = WithSlack(body);
    const std::string wordInLine = WithSlack(word);
    writer.Raw("head\n", 5);
    writer.Piece(PieceClass::kNumber, wordInLine.data(), word.size());
    writer.Piece(PieceClass::kOperator, bodyInLine.data(), body.size());
    writer.Open(PieceClass::kLineComment);
    writer.TextUntil<>(bodyInLine.data(), bodyInLine.data() + body.size());
    writer.Text(bodyInLine.data(), body.size());
    writer.Close(PieceClass::kLineComment);
    EXPECT_TRUE(Written() == "head\n<span class=number>" + word + "</span><span class=operator>" +
                                 Escaped(body) + "</span><span class=comment>" + Escaped(body) +
                                 Escaped(body) + "</span>");
}

// A stream that takes fewer bytes than it is given fails the writer for good.
TEST(PageWriter, StreamThatRefusesBytesFails) {
    CFileStream closed;
    CPageWriter writer(&closed);
    writer.Raw("x", 1);
    EXPECT_FALSE(writer.Failed());
    EXPECT_FALSE(writer.Flush());
    EXPECT_TRUE(writer.Failed());
    EXPECT_FALSE(writer.Flush());
}

// After a failed write nothing more reaches the stream, whatever the writer is
// given, so the stream's reason for the failure stays its first.
TEST(PageWriter, NothingReachesTheStreamAfterAFailure) {
    struct RefusingStream : CMemoryStream {
        unsigned Write(const void*, unsigned) override {
            ++writes;
            return 0;
        }
        int writes = 0;
    } refusing;
    CPageWriter writer(&refusing);
    writer.Raw("x", 1);
    EXPECT_FALSE(writer.Flush());
    const std::string longer(200 * 1024, 'w');
    writer.Raw(longer.data(), longer.size());
    writer.Raw("y", 1);
    EXPECT_FALSE(writer.Flush());
    EXPECT_EQ(1, refusing.writes);
}

}  // namespace
