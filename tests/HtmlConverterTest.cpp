#include "HtmlConverter.h"

#include <gtest/gtest.h>

#include <string>

#include "ConvertFile.h"
#include "MemC.h"
#include "PageHelpers.h"
#include "TestFiles.h"

namespace {

struct Case {
    const char* line;
    const char* want;
};

// What one line becomes: spans for keywords, numbers, operator runs, literals and
// comments, and "&", "<", ">" as entities wherever they stand.
TEST(ConvertLine, Markup) {
    const Case cases[] = {
        {"int x;", "<span class=keyword>int</span> x<span class=operator>;</span>"},
        {"#include <stdio.h>",
         "<span class=keyword>#include</span> <span class=operator>&lt;</span>stdio"
         "<span class=operator>.</span>h<span class=operator>&gt;</span>"},
        {"# include", "# include"},
        {"For INT int8 wchar_t include", "For INT int8 wchar_t include"},
        {"__int8 once defined", "<span class=keyword>__int8</span> <span class=keyword>once</span> "
                                "<span class=keyword>defined</span>"},
        {"1.5e+10", "<span class=number>1.5e</span><span class=operator>+</span><span class=number>10</span>"},
        {"x = .5;", "x <span class=operator>=</span> <span class=number>.5</span><span class=operator>;</span>"},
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
         "s <span class=operator>=</span> <span class=string>\"a\\\"b\"</span><span class=operator>;</span>"},
        {"c = '\\\\';",
         "c <span class=operator>=</span> <span class=string>'\\\\'</span><span class=operator>;</span>"},
        {"\"a\\\\\" b", "<span class=string>\"a\\\\\"</span> b"},
        {"\"open", "<span class=string>\"open"},
        {"'<' \"</pre>\"", "<span class=string>'&lt;'</span> <span class=string>\"&lt;/pre&gt;\"</span>"},
        {"\"a b\"", "<span class=string>\"a b\"</span>"},
        {"/*/", "<span class=commblock>/*/"},
        {"*/", "<span class=operator>*/</span>"},
        {"/* <tag> */x", "<span class=commblock>/* &lt;tag&gt; */</span>x"},
        {"if(a<b&&c>d)",
         "<span class=keyword>if</span><span class=operator>(</span>a<span class=operator>&lt;</span>b"
         "<span class=operator>&amp;&amp;</span>c<span class=operator>&gt;</span>d"
         "<span class=operator>)</span>"},
        {"return x", "<span class=keyword>return</span> x"},
        {"", ""},
        {"\t x\t", "\t x\t"},
        {"@$`\\#_", "@$`\\#_"},
        {"caf\xc3\xa9 \xa9", "caf\xc3\xa9 \xa9"},
        {"a\rb", "a\rb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.want, Markup(c.line));
    }
}

// A word longer than the pending buffer is written whole and classified by its
// first byte, as a shorter one would be.
TEST(ConvertLine, WordsLongerThanTheBufferAreSafe) {
    std::string word(3000, 'x');
    EXPECT_EQ(word, Markup(word));
    std::string number = "1" + std::string(2999, 'a');
    EXPECT_EQ("<span class=number>" + number + "</span>", Markup(number));
    std::string exact(1023, 'y');
    EXPECT_EQ(exact + " <span class=keyword>int</span>", Markup(exact + " int"));
    std::string amps(2000, 'a');
    amps[1500] = '&';
    EXPECT_EQ(amps.substr(0, 1500) + "<span class=operator>&amp;</span>" + amps.substr(1501),
              Markup(amps));
}

// Only a block comment carries over from one line to the next; a literal left
// open ends with its line.
TEST(ConvertAll, BlockCommentsSpanLinesLiteralsDoNot) {
    EXPECT_EQ("<span class=commblock>/* a\r\nb */</span> <span class=keyword>int</span>\r\n",
              PageBody(PageOf("/* a\nb */ int\n")));
    EXPECT_EQ("<span class=string>\"open\r\n<span class=keyword>int</span>\r\n",
              PageBody(PageOf("\"open\nint\n")));
    EXPECT_EQ("<span class=commblock>/*/\r\nstill\r\n",
              PageBody(PageOf("/*/\nstill")));
}

TEST(ConvertAll, LinesAndTheirEnds) {
    EXPECT_EQ("\x01\r\n", PageBody(PageOf("\x01"))) << "a control byte is a word byte";
    EXPECT_EQ("\r\n\r\nx\r\n", PageBody(PageOf("\n\r\nx")));
    EXPECT_EQ("a\r\r\n", PageBody(PageOf("a\r\r\n")));
    EXPECT_EQ("a\r\n", PageBody(PageOf(std::string("a\0b\n", 4)))) << "a NUL ends what is shown";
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

// Telling the character set reads the rest of the input once and goes back, so
// the conversion still sees every line and the end flag is still clear.
TEST(BeginPage, CharsetCheckLeavesInputWhereItWas) {
    TempDir dir;
    std::string source = dir.File("u.cpp");
    ASSERT_TRUE(WriteBytes(source, "a\n\xc3\xa9\n"));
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
    EXPECT_EQ("\xc3\xa9\r\n", PageBody(page));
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
        {"// \xed\xa0\x80 surrogate\n", "iso-8859-1"},
        {"// \xf4\x90\x80\x80 too high\n", "iso-8859-1"},
        {"// cut \xe2\x82", "iso-8859-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        std::string page = PageOf(c.source);
        EXPECT_NE(std::string::npos, page.find(std::string("charset=") + c.charset + "\">"));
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
