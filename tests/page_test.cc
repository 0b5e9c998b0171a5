// The page frame and the line writer beneath it.
#include "page/page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page/line_writer.h"

namespace javapage {
namespace {

struct Captured {
  std::vector<std::string> writes;
  std::size_t failFrom = SIZE_MAX;  // writes from this index on fail
  LineWriter Writer() {
    return LineWriter([this](std::string_view data) {
      writes.emplace_back(data);
      return writes.size() <= failFrom;
    });
  }
};

TEST(PageTest, HeadAndFootLinesExactly) {
  Captured out;
  LineWriter writer = out.Writer();
  WritePageHead(writer, "Hello.java", "");
  WritePageFoot(writer);
  const std::vector<std::string> expected = {
      "<HTML>\r\n",
      "<HEAD>\r\n",
      "<TITLE>Hello.java</TITLE>\r\n",
      "</HEAD>\r\n",
      "<BODY >\r\n",
      "<CENTER><H1>Hello.java</H1></CENTER>\r\n",
      "<SCRIPT LANGUAGE=\"JavaScript\">\r\n",
      "<!--  Hide script contents from old browsers\r\n",
      "document.write(\"Modified: \" + document.lastModified)\r\n",
      "// End hiding of contents from old browsers  -->\r\n",
      "</SCRIPT>\r\n",
      "<HR SIZE=5>\r\n",
      "<PRE>\r\n",
      "</PRE>\r\n",
      "</BODY>\r\n",
      "</HTML>\r\n",
  };
  EXPECT_EQ(out.writes, expected);
}

TEST(PageTest, BackgroundAndHostileNamesAreEscaped) {
  Captured out;
  LineWriter writer = out.Writer();
  WritePageHead(writer, "<img src=x onerror=alert(1)>&\".java", "a\"><script>x</script>&b.gif");
  ASSERT_EQ(out.writes.size(), 13u);
  EXPECT_EQ(out.writes[2], "<TITLE>&lt;img src=x onerror=alert(1)&gt;&amp;&quot;.java</TITLE>\r\n");
  EXPECT_EQ(out.writes[4],
            "<BODY BACKGROUND=\"a&quot;&gt;&lt;script&gt;x&lt;/script&gt;&amp;b.gif\">\r\n");
  EXPECT_EQ(out.writes[5],
            "<CENTER><H1>&lt;img src=x onerror=alert(1)&gt;&amp;&quot;.java</H1></CENTER>\r\n");
}

TEST(PageTest, EscapeKeepsEveryOtherByte) {
  const std::string bytes("a'b\t\x80\xFF c", 9);
  EXPECT_EQ(EscapeMarkup(bytes), bytes);
}

TEST(LineWriterTest, StopsWritingAfterFirstFailure) {
  Captured out;
  out.failFrom = 1;
  LineWriter writer = out.Writer();
  writer.WriteLine("one");
  EXPECT_FALSE(writer.failed());
  writer.WriteLine("two");
  EXPECT_TRUE(writer.failed());
  writer.WriteLine("three");
  writer.WriteLine("");
  EXPECT_EQ(out.writes, (std::vector<std::string>{"one\r\n", "two\r\n"}));
}

}  // namespace
}  // namespace javapage
