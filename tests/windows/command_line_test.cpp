// The command line the launcher writes for the projector. Natively against the strings Windows'
// rules call for; under Wine also through the real CommandLineToArgvW, which must give back the
// very arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/command_line.hpp"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include "platform/windows/wide_text.hpp"
#endif

namespace velquarin::windows {
namespace {

struct Case {
  std::vector<std::string> arguments;
  std::string line;  // after the quoted program
};

const Case kCases[] = {
    {{"https://sorvanta.com.br/spacemap/preloader.swf?a=1&b=%22"},
     R"( https://sorvanta.com.br/spacemap/preloader.swf?a=1&b=%22)"},
    {{"two words"}, R"( "two words")"},
    {{"tab\there"}, " \"tab\there\""},
    {{"new\nline", "vertical\vtab"}, " \"new\nline\" \"vertical\vtab\""},
    {{""}, R"( "")"},
    {{"", ""}, R"( "" "")"},
    {{R"(say "hi")"}, R"( "say \"hi\"")"},
    {{R"(")"}, R"( "\"")"},
    {{R"(a\b\c)"}, R"( a\b\c)"},
    {{R"(a\\"b)"}, R"( "a\\\\\"b")"},
    {{R"(folder with space\)"}, R"( "folder with space\\")"},
    {{R"(trailing\\)"}, R"( trailing\\)"},
    {{R"(tail \\)"}, R"( "tail \\\\")"},
    {{R"(\")"}, R"( "\\\"")"},
    {{"João Ação ü 日本 😀"}, R"( "João Ação ü 日本 😀")"},
    {{"x\" --evil y"}, R"( "x\" --evil y")"},
    {{}, ""},
};

TEST(CommandLine, QuotesEachArgumentSoThatWindowsSplitsItBackTheSame) {
  const std::string program =
      R"(C:\Users\João\AppData\Local\Programs\Velquarin\player\flash player.exe)";
  for (const Case& c : kCases) {
    const std::string line = buildCommandLine(program, c.arguments);
    EXPECT_EQ(line, "\"" + program + "\"" + c.line);

#ifdef _WIN32
    const std::optional<std::wstring> wide = toWide(line);
    ASSERT_TRUE(wide.has_value()) << line;
    int count = 0;
    wchar_t** split = CommandLineToArgvW(wide->c_str(), &count);
    ASSERT_NE(split, nullptr) << line;
    std::vector<std::string> read;
    for (int i = 0; i < count; ++i) read.push_back(toUtf8(split[i]).value_or("<ill-formed>"));
    LocalFree(split);
    std::vector<std::string> expected{program};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(read, expected) << line;
#endif
  }
}

TEST(CommandLine, LeavesPlainArgumentsAsTheyAre) {
  EXPECT_EQ(quoteCommandLineArgument("velquarin"), "velquarin");
  EXPECT_EQ(quoteCommandLineArgument(R"(C:\a\b\)"), R"(C:\a\b\)");
  EXPECT_EQ(quoteCommandLineArgument("100%"), "100%");
}

}  // namespace
}  // namespace velquarin::windows
