// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "LineTokenizer.h"
#include "PageHelpers.h"
#include "Processor.h"

namespace {

const char* NameOf(PieceClass c) {
    switch (c) {
        case PieceClass::kPlain:
            return "plain";
        case PieceClass::kKeyword:
            return "keyword";
        case PieceClass::kNumber:
            return "number";
        case PieceClass::kOperator:
            return "operator";
        case PieceClass::kLineComment:
            return "comment";
        case PieceClass::kBlockComment:
            return "commblock";
        case PieceClass::kString:
            return "string";
        case PieceClass::kCharacter:
            return "character";
    }
    return "?";
}

// A Writer that notes the pieces it is handed as text: "class[bytes]" each, "[..."
// for a piece that goes on from the line before and "...]" for one left open at
// the line's end; lines end in " |". It halts once it has haltAfter pieces.
class PieceRecorder {
public:
    size_t haltAfter = SIZE_MAX;

    void Piece(PieceClass c, const char* bytes, size_t length) {
        Start(c, "[");
        out_.append(bytes, length);
        out_ += "]";
    }
    void Open(PieceClass c) {
        Start(c, "[");
        open_ = true;
    }
    void Continue(PieceClass c) {
        Start(c, "[...");
        open_ = true;
    }
    void Close(PieceClass) {
        out_ += "]";
        open_ = false;
    }
    void Text(const char* bytes, size_t length) { out_.append(bytes, length); }
    bool Halted() const { return pieces_ >= haltAfter; }
    size_t PieceCount() const { return pieces_; }
    template <char... Stops>
    const char* TextUntil(const char* p, const char* end) {
        while (p < end && !((*p == Stops) || ...)) out_ += *p++;
        return p;
    }
    void EndLine() {
        if (open_) out_ += "...]";
        open_ = false;
        out_ += " |";
    }
    const std::string& Text() const { return out_; }

private:
    void Start(PieceClass c, const char* bracket) {
        ++pieces_;
        if (!out_.empty()) out_ += ' ';
        out_ += NameOf(c);
        out_ += bracket;
    }
    std::string out_;
    bool open_ = false;
    size_t pieces_ = 0;
};

// The pieces of the lines of text (cut at each "\n"), as PieceRecorder notes them.
std::string Pieces(const std::string& text) {
    PieceRecorder recorder;
    CLineTokenizer<PieceRecorder> tokenizer(&recorder);
    for (const std::string& line : CutAtLineFeeds(text)) {
        tokenizer.ConvertLine(WithSlack(line).c_str(), line.size());
        recorder.EndLine();
    }
    std::string out = recorder.Text();
    return out.substr(0, out.size() - 2);  // without the last " |"
}

struct Case {
    std::string line;
    std::string want;
};

// What the tokenizer finds: words of each class, with plain words and the spaces
// between them as one piece; operator runs; comments and literals with their
// delimiters; and only a block comment left open at a line's end.
TEST(LineTokenizer, Pieces) {
    const Case cases[] = {
        {"int x;", "keyword[int] plain[ x] operator[;]"},
        {"  a b\tc  ", "plain[  a b\tc  ]"},
        {"#include <stdio.h>",
         "keyword[#include] plain[ ] operator[<] plain[stdio] operator[.] plain[h] operator[>]"},
        {"x = .5 + 1.5e+10",
         "plain[x ] operator[=] plain[ ] number[.5] plain[ ] operator[+] plain[ ] number[1.5e] "
         "operator[+] number[10]"},
        {"a.5 1. 9lives", "plain[a.5 ] number[1] operator[.] plain[ ] number[9lives]"},
        {"y = // note */", "plain[y ] operator[=] plain[ ] comment[// note */]"},
        {"y=//note", "plain[y] operator[=//] plain[note]"},
        {"s = \"a\\\"b\" 'c'",
         "plain[s ] operator[=] plain[ ] string[\"a\\\"b\"] plain[ ] character['c']"},
        {"\"open", "string[\"open]"},
        {"'\\", "character['\\]"},
        {"/* a */ b /* c", "commblock[/* a */] plain[ b ] commblock[/* c...]"},
        {"/* a */, b/**/*/",
         "commblock[/* a */] operator[,] plain[ b] commblock[/**/] operator[*/]"},
        {"/* a\nb */ int\nint",
         "commblock[/* a...] | commblock[...b */] plain[ ] keyword[int] | keyword[int]"},
        {"/*\n\n*/", "commblock[/*...] | commblock[......] | commblock[...*/]"},
        {"/*/\n/ x *\n/", "commblock[/*/...] | commblock[.../ x *...] | commblock[.../...]"},
        {"\"a\nb\"", "string[\"a] | plain[b] string[\"]"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.want, Pieces(c.line));
    }
}

// A new page starts outside any comment the page before left open.
TEST(LineTokenizer, StartPageForgetsAnOpenComment) {
    PieceRecorder recorder;
    CLineTokenizer<PieceRecorder> tokenizer(&recorder);
    for (const std::string line : {"/* a", "int"}) {
        tokenizer.ConvertLine(WithSlack(line).c_str(), line.size());
        recorder.EndLine();
        tokenizer.StartPage();
    }
    EXPECT_EQ("commblock[/* a...] | keyword[int] |", recorder.Text());
}

// What lines become on the page: spans for keywords, numbers, operator runs,
// literals and comments, "&", "<", ">" as entities wherever they stand, and a
// literal still open at the end of its line closed there.
TEST(LineTokenizer, Markup) {
    const std::string aLongWord(3000, 'w');
    const std::string beforeBoundary(1000, 'a');
    const std::string acrossBoundary = std::string(60, 'b') + " & " + std::string(60, 'c');
    const std::string cutAt1023 = "// " + std::string(1019, 'a') + "\xc3\xa9";
    const Case cases[] = {
        {"int x;", "<span class=keyword>int</span> x<span class=operator>;</span>"},
        {"#include <stdio.h>",
         "<span class=keyword>#include</span> <span class=operator>&lt;</span>stdio"
         "<span class=operator>.</span>h<span class=operator>&gt;</span>"},
        {"# include", "# include"},
        {"For INT int8 wchar_t include", "For INT int8 wchar_t include"},
        {"__int8 once defined",
         "<span class=keyword>__int8</span> <span class=keyword>once</span> "
         "<span class=keyword>defined</span>"},
        {"1.5e+10",
         "<span class=number>1.5e</span><span class=operator>+</span><span class=number>10</span>"},
        {"x = .5;",
         "x <span class=operator>=</span> <span class=number>.5</span><span "
         "class=operator>;</span>"},
        {"a.5", "a.5"},
        {"x.y", "x<span class=operator>.</span>y"},
        {"1.", "<span class=number>1</span><span class=operator>.</span>"},
        {"0x1F 9lives", "<span class=number>0x1F</span> <span class=number>9lives</span>"},
        {"p->q", "p<span class=operator>-&gt;</span>q"},
        {"f(a)->b", "f<span class=operator>(</span>a<span class=operator>)-&gt;</span>b"},
        {"a=.5", "a<span class=operator>=</span><span class=number>.5</span>"},
        {"y = // note", "y <span class=operator>=</span> <span class=comment>// note</span>"},
        {"y=//note", "y<span class=operator>=//</span>note"},
        {"// a <b> & c", "<span class=comment>// a &lt;b&gt; &amp; c</span>"},
        {"s = \"a\\\"b\";",
         "s <span class=operator>=</span> <span class=string>\"a\\\"b\"</span><span "
         "class=operator>;</span>"},
        {"c = '\\\\';",
         "c <span class=operator>=</span> <span class=string>'\\\\'</span><span "
         "class=operator>;</span>"},
        {"\"a\\\\\" b", "<span class=string>\"a\\\\\"</span> b"},
        {"'<' \"</pre>\"",
         "<span class=string>'&lt;'</span> <span class=string>\"&lt;/pre&gt;\"</span>"},
        {"\"a b\"", "<span class=string>\"a b\"</span>"},
        // Literals still open at the end of the line: closed there, no quote added.
        {"\"open", "<span class=string>\"open</span>"},
        {"s = \"continued \\",
         "s <span class=operator>=</span> <span class=string>\"continued \\</span>"},
        {"int big = 0x1'0000;",
         "<span class=keyword>int</span> big <span class=operator>=</span> <span "
         "class=number>0x1</span>"
         "<span class=string>'0000;</span>"},
        {"(1 << 2)/* Don't sort. */",
         "<span class=operator>(</span><span class=number>1</span> <span "
         "class=operator>&lt;&lt;</span> "
         "<span class=number>2</span><span class=operator>)/*</span> Don<span class=string>'t "
         "sort. */</span>"},
        // A block comment's span runs on; the next line goes on inside it.
        {"/*/", "<span class=commblock>/*/"},
        {"/* a\nb */ int",
         "<span class=commblock>/* a\nb */</span> <span class=keyword>int</span>"},
        {"/* <tag> */x", "<span class=commblock>/* &lt;tag&gt; */</span>x"},
        {"*/", "<span class=operator>*/</span>"},
        {"\"open\nint", "<span class=string>\"open</span>\n<span class=keyword>int</span>"},
        {"if(a<b&&c>d)",
         "<span class=keyword>if</span><span class=operator>(</span>a<span "
         "class=operator>&lt;</span>b"
         "<span class=operator>&amp;&amp;</span>c<span class=operator>&gt;</span>d"
         "<span class=operator>)</span>"},
        {"return x", "<span class=keyword>return</span> x"},
        {"", ""},
        {"\t x\t", "\t x\t"},
        {"@$`\\#_", "@$`\\#_"},
        {"caf\xc3\xa9 \xa9", "caf\xc3\xa9 \xa9"},
        {"a\rb", "a\rb"},
        // Long lines are one line whatever they hold; pieces run on across the
        // 64-byte windows the line is looked at in.
        {aLongWord + " int", aLongWord + " <span class=keyword>int</span>"},
        {std::string(62, 'a') + " " + std::string(10, '-') + ".5",
         std::string(62, 'a') + " <span class=operator>" + std::string(10, '-') +
             "</span><span class=number>.5</span>"},
        {std::string(62, 'x') + "1.5e+1", std::string(62, 'x') + "1.5e<span class=operator>+</span>"
                                                                 "<span class=number>1</span>"},
        {"1" + aLongWord, "<span class=number>1" + aLongWord + "</span>"},
        {beforeBoundary + " \"" + acrossBoundary + "\" " + aLongWord,
         beforeBoundary + " <span class=string>\"" + std::string(60, 'b') + " &amp; " +
             std::string(60, 'c') + "\"</span> " + aLongWord},
        {cutAt1023, "<span class=comment>" + cutAt1023 + "</span>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 80));
        EXPECT_EQ(c.want, Markup(c.line));
    }
}

// The masks of a window, worked out sixteen bytes at a time or, where the
// processor can, 32 with a table, class every byte value in every place as the
// byte table does; a "." is a word byte, not an operator character, right before
// a digit only, also when the digit stands in the next step or past the window.
TEST(LineTokenizer, WindowMasksAgreeWithTheByteTable) {
    using namespace line_tokenizer;
    using namespace line_window;
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::vector<std::pair<const char*, WindowMasks (*)(const char*, const char*)>> ways = {
        {"portably", ClassifyPortably}};
#if BUILDHTML_CLASSIFY_WITH_AVX2
    if (processor::HasAvx2()) ways.push_back({"with AVX2", ClassifyWithAvx2});
#endif
    for (const auto& way : ways) {
        for (int b = 0; b < 256; ++b) {
            for (size_t at = 0; at <= kWindow; ++at) {
                for (bool afterDot : {false, true}) {
                    std::string line(kWindow + 8, 'w');
                    line[at] = static_cast<char>(b);
                    if (afterDot && at > 0) line[at - 1] = '.';
                    const std::string bytes = WithSlack(line);
                    const WindowMasks masks =
                        way.second(bytes.c_str(), bytes.c_str() + line.size());
                    for (size_t i = 0; i < kWindow; ++i) {
                        const ByteClass k = ClassOf(bytes[i]);
                        const bool dotBeforeDigit = bytes[i] == '.' && isDigit(bytes[i + 1]);
                        SCOPED_TRACE(std::string(way.first) + ", byte " + std::to_string(b) +
                                     " at " + std::to_string(at) + ", bit " + std::to_string(i));
                        ASSERT_EQ(k == kWordByte || dotBeforeDigit, masks.words >> i & 1);
                        ASSERT_EQ(k == kOperator && !dotBeforeDigit, masks.operators >> i & 1);
                        ASSERT_EQ(k == kQuote || k == kApostrophe, masks.quotes >> i & 1);
                    }
                }
            }
        }
    }
}

// Once the writer halts (its page failed or was stopped), the tokenizer leaves
// off the line: a long line costs no more than the window it halted in.
TEST(LineTokenizer, LeavesOffTheLineOnceTheWriterHalts) {
    std::string line;
    while (line.size() < 64 * 1024) line += "a+b; ";
    PieceRecorder recorder;
    recorder.haltAfter = 1;
    CLineTokenizer<PieceRecorder> tokenizer(&recorder);
    tokenizer.ConvertLine(WithSlack(line).c_str(), line.size());
    // A window of 64 bytes holds about 52 pieces of this line; the whole line 52,000.
    EXPECT_LT(recorder.PieceCount(), 64u);
}

// The word questions answer about the word being collected; with none, no.
TEST(LineTokenizer, NoPendingWordOutsideALine) {
    PieceRecorder recorder;
    CLineTokenizer<PieceRecorder> tokenizer(&recorder);
    tokenizer.ConvertLine(WithSlack("int").c_str(), 3);
    EXPECT_FALSE(tokenizer.IsKeyword());
    EXPECT_FALSE(tokenizer.IsNumberToken());
    tokenizer.FlushToken();
    EXPECT_EQ("keyword[int]", recorder.Text());
    EXPECT_TRUE(CLineTokenizer<PieceRecorder>::IsDigit('0'));
    EXPECT_TRUE(CLineTokenizer<PieceRecorder>::IsDigit('9'));
    EXPECT_FALSE(CLineTokenizer<PieceRecorder>::IsDigit('a'));
    EXPECT_FALSE(CLineTokenizer<PieceRecorder>::IsDigit('\xb2'));
}

}  // namespace
