// Project texts escaped for where they go, and page names that cannot be
// file names.
#include <gtest/gtest.h>

#include "QVAPPS/webcompiler/webtext.h"
#include "compiledpage.h"
#include "testing/tempfolder.h"

using webfixture::Page;
using webfixture::Point;

// Checks the page compiler at three levels. The escaping functions are called directly with one
// input and one expected output per row. Small viewer definitions then go through
// newWebPageCompiler, and the tests compare its file names and search the written HTML, SVG and
// script for escaped fragments. The last test changes the chart loader address in a key store file
// and looks for it in the HTML. A compiler keeps a reference to its definition, so each test that
// builds one declares the definition first and it outlives the compiler.
TEST(WebText, EachPlaceGetsItsEscaping) {
  // The literal after \xB0 is split because C is a hex digit and would otherwise join the escape.
  // In the first cdata row the section is closed between ]] and the character after it, so x]]>y
  // is still read back whole; a character reference has to stand outside a section, as the second
  // shows.
  const struct {
    std::string (*escape)(std::string_view);
    const char* in;
    const char* out;
  } cases[] = {
      {webtext::markup, "a<b>&'\"", "a&lt;b&gt;&amp;&#39;&#34;"},
      {webtext::markup, "20\xB0" "C \x80", "20&#176;C &#8364;"},
      {webtext::markup, "tab\tline\n", "tab line "},
      {webtext::cdata, "x]]>y", "x]]]]><![CDATA[>y"},
      {webtext::cdata, "\xB0", "]]>&#176;<![CDATA["},
      {webtext::jsString, "it's \"q\" \\ \n", "\"it's \\\"q\\\" \\\\ \\u000a\""},
      {webtext::jsString, "\xB0", "\"\\u00b0\""},
      {webtext::urlPart, "My page/1?&#", "My%20page%2F1%3F%26%23"},
      {webtext::urlPart, "a-b_c.d~\xE9", "a-b_c.d~%C3%A9"},
  };
  for (const auto& k : cases) EXPECT_EQ(k.escape(k.in), k.out) << k.in;
}

TEST(WebText, PageNamesThatCannotBeFileNamesAreRefused) {
  const struct {
    const char* name;
    bool ok;
  } cases[] = {{"Main", true},      {"Boiler room 2", true}, {"a.b", true},    {"", false},
               {"a/b", false},      {"a\\b", false},        {"..", false},    {"x..y", false},
               {"tab\there", false}, {"del\x7f", false}};
  // A refused page still counts, so the indexes of the pages after it do not move; what it loses
  // is its file name and its texts.
  for (const auto& k : cases) {
    webfixture::ViewerDef def;
    def.add(new Page(k.name, "T"));
    // Passing empty options keeps the key store out of this test, since the overload without
    // options reads the loader address from it.
    std::unique_ptr<WebPageCompiler> c(newWebPageCompiler(def, {}));
    ASSERT_EQ(c->PageCount(), 1);
    EXPECT_EQ(c->CanCompile(0), k.ok) << k.name;
    EXPECT_EQ(std::string(c->HtmlFileName(0)).empty(), !k.ok) << k.name;
    EXPECT_EQ(textOf(c->WriteSvg(0)).empty(), !k.ok) << k.name;
    EXPECT_EQ(textOf(c->WriteScript(0)).empty(), !k.ok) << k.name;
  }
}

TEST(WebText, TheFileNamesAndAnIndexOutsideThePages) {
  webfixture::ViewerDef def;
  def.add(new Page("Main", "T"));
  def.add(new Page("Second", "T"));
  std::unique_ptr<WebPageCompiler> c(newWebPageCompiler(def, {}));
  ASSERT_EQ(c->PageCount(), 2);
  EXPECT_STREQ(c->StyleFileName(1), "viewerstyle.css");
  EXPECT_STREQ(c->HtmlFileName(1), "Second.htm");
  EXPECT_STREQ(c->ScriptFileName(1), "Second.js");
  EXPECT_STREQ(c->SvgFileName(1), "Second.svg");
  EXPECT_STREQ(c->PageDataFileName(0), "Main_pagedata.txt");
  // With two pages these are the nearest indexes outside the list on either side. A writer still
  // returns a blob for them, of size 0, not null.
  for (int32_t bad : {-1, 2}) {
    EXPECT_FALSE(c->CanCompile(bad));
    EXPECT_STREQ(c->HtmlFileName(bad), "");
    EXPECT_EQ(c->WriteHtml(bad)->Size(), 0);
  }
  EXPECT_NE(textOf(c->WriteStyle()).find("radial-gradient(#fefefe, #e8e8e8)"), std::string::npos);
}

TEST(WebText, TitlesNamesAndTextsCannotLeaveTheirPlace) {
  auto* page = new Page("My page", "<script>alert('x')</script>");
  Point p;
  // The block name holds a quote and an angle bracket, so it would break both an attribute and an
  // element if it were written as it stands.
  p.block = "a'b<c";
  page->bar(0, 0, p);
  page->text(0, 0, "end]]><x/>");
  page->link(0, 0, "<i>go</i>", "Other page");
  CompiledPage c(page);
  EXPECT_EQ(c.html.find("<script>alert"), std::string::npos);
  EXPECT_NE(c.html.find("<title>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;</title>"), std::string::npos);
  // File references carry the percent-encoded page name, while HtmlFileName and its siblings
  // return the plain one.
  EXPECT_NE(c.html.find("data='My%20page.svg'"), std::string::npos);
  EXPECT_NE(c.html.find("src='My%20page.js'"), std::string::npos);
  EXPECT_NE(c.svg.find(">a&#39;b&lt;c</text>"), std::string::npos);
  EXPECT_NE(c.svg.find("<![CDATA[end]]]]><![CDATA[><x/>]]>"), std::string::npos);
  EXPECT_NE(c.svg.find("xlink:href='Other%20page.htm'"), std::string::npos);
  EXPECT_NE(c.svg.find(">&lt;i&gt;go&lt;/i&gt;</text>"), std::string::npos);
  EXPECT_NE(c.script.find("var PAGE_Q = \"My%20page\";"), std::string::npos);
}

// Without a setting the pages load the chart library from its public
// address (their history graphs draw); the key store's address replaces it.
TEST(WebText, TheChartLoaderAddressDefaultsToThePublicLoader) {
  ScratchFolder scratch;
  EXPECT_EQ(webChartLoaderAddress(), "https://www.gstatic.com/charts/loader.js");
  {
    webfixture::ViewerDef def;
    def.add(new Page("Main", "T"));
    std::unique_ptr<WebPageCompiler> c(newWebPageCompiler(def));
    EXPECT_NE(textOf(c->WriteHtml(0)).find("src='https://www.gstatic.com/charts/loader.js'"), std::string::npos);
  }
  scratch.write("keystore.ini",
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Brackwen\\Quorvel\\WebViewer]\n"
                "ChartLoaderAddress=sz:http://127.0.0.1:9/charts/loader.js\n");
  EXPECT_EQ(webChartLoaderAddress(), "http://127.0.0.1:9/charts/loader.js");
  // The compiler copies its options when it is built, so a changed address needs a new compiler to
  // show up.
  webfixture::ViewerDef def;
  def.add(new Page("Main", "T"));
  std::unique_ptr<WebPageCompiler> c(newWebPageCompiler(def));
  EXPECT_NE(textOf(c->WriteHtml(0)).find("src='http://127.0.0.1:9/charts/loader.js'"), std::string::npos);
}
