// The command line the launcher writes for the projector, and how it reads its own. Natively
// against the strings Windows' rules call for; under Wine also through the real
// CommandLineToArgvW, which must give back the very arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows/command_line.hpp"
#include "platform/windows/command_line_reading.hpp"
#include "validation/launch_link.hpp"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>

#include "platform/windows/wide_text.hpp"
#endif

namespace velquarin::windows {
namespace {

#ifdef _WIN32
// The line's arguments as the system splits them, element 0 the program.
std::vector<std::string> splitBySystem(const std::string& line) {
  const std::optional<std::wstring> wide = toWide(line);
  if (!wide) return {"<not UTF-8>"};
  int count = 0;
  wchar_t** split = CommandLineToArgvW(wide->c_str(), &count);
  if (split == nullptr) return {"<not split>"};
  std::vector<std::string> read;
  for (int i = 0; i < count; ++i) read.push_back(toUtf8(split[i]).value_or("<ill-formed>"));
  LocalFree(split);
  return read;
}
#endif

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
    std::vector<std::string> expected{program};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    EXPECT_EQ(splitBySystem(line), expected) << line;
#endif
  }
}

TEST(CommandLine, LeavesPlainArgumentsAsTheyAre) {
  EXPECT_EQ(quoteCommandLineArgument("velquarin"), "velquarin");
  EXPECT_EQ(quoteCommandLineArgument(R"(C:\a\b\)"), R"(C:\a\b\)");
  EXPECT_EQ(quoteCommandLineArgument("100%"), "100%");
}

// --- The launcher's own command line
// --------------------------------------------------------------

// A link the validator accepts, and the shapes a quote in a link takes once the system has pasted
// it into "<exe>" "%1".
const std::string kLocalLink =
    "velquarin-local://launch?target=http://0.local/spacemap/preloader.swf";

struct ReadCase {
  std::string rest;  // after the quoted program
  // What the launcher reads after the program: plain arguments, or the rest as its one argument.
  std::vector<std::string> arguments;
  // The system's split of the same line would hand the validator a link it accepts.
  bool systemSplitAccepted = false;
};

const ReadCase kReadCases[] = {
    // Written plainly: read as the system reads it.
    {" \"" + kLocalLink + "\"", {kLocalLink}},
    {" " + kLocalLink, {kLocalLink}},
    {"\"" + kLocalLink + "\"", {kLocalLink}},
    {"\t \"" + kLocalLink + "\" \t", {kLocalLink}},
    {"", {}},
    {"   ", {}},
    {" \"\"", {""}},
    {" --choose-projector", {"--choose-projector"}},
    {" --check-link \"" + kLocalLink + "\"", {"--check-link", kLocalLink}},
    {R"( "C:\a b\c" D:\e\\f\)", {R"(C:\a b\c)", R"(D:\e\\f\)"}},
    // A link holding `" --switch "`: plain again, and more than one argument.
    {" \"" + kLocalLink + "\" --evil \"x\"", {kLocalLink, "--evil", "x"}},

    // A quote at the start of the link, in its middle, at its end, doubled; with blanks and
    // backslashes around it: not split, so one argument, quotes and all.
    {" \"\"" + kLocalLink + "\"", {"\"\"" + kLocalLink + "\""}, true},
    {R"( "velquarin-local://launch?"target=http://0.local/spacemap/preloader.swf")",
     {R"("velquarin-local://launch?"target=http://0.local/spacemap/preloader.swf")"},
     true},
    {R"( "velquarin-local://launch?target=http://0.local/spacemap/"preloader.swf")",
     {R"("velquarin-local://launch?target=http://0.local/spacemap/"preloader.swf")"},
     true},
    {" \"" + kLocalLink + "\"\"", {"\"" + kLocalLink + "\"\""}},
    {R"( "velquarin-local://launch?""target=http://0.local/spacemap/preloader.swf")",
     {R"("velquarin-local://launch?""target=http://0.local/spacemap/preloader.swf")"}},
    {R"( velquarin-local://launch?""target=http://0.local/spacemap/preloader.swf)",
     {R"(velquarin-local://launch?""target=http://0.local/spacemap/preloader.swf)"},
     true},
    {" " + kLocalLink + "\"", {kLocalLink + "\""}, true},
    {" \"" + kLocalLink, {"\"" + kLocalLink}, true},
    {R"( velquarin-local://launch?"target=http://0.local/spacemap/preloader.swf)",
     {R"(velquarin-local://launch?"target=http://0.local/spacemap/preloader.swf)"},
     true},
    {" \"" + kLocalLink + "\"  x\"  ", {"\"" + kLocalLink + "\"  x\""}},
    {R"( "velquarin-local://launch?target=http://0.local/spacemap/" "preloader.swf)",
     {R"("velquarin-local://launch?target=http://0.local/spacemap/" "preloader.swf)"}},
    {" \"" + kLocalLink + "\\\"", {"\"" + kLocalLink + "\\\""}},
    {" \"" + kLocalLink + "\\\\\"", {"\"" + kLocalLink + "\\\\\""}},
    {R"( "velquarin-local://launch?\"target=http://0.local/spacemap/preloader.swf")",
     {R"("velquarin-local://launch?\"target=http://0.local/spacemap/preloader.swf")"}},
    {R"( "a\\"b c)", {R"("a\\"b c)"}},
};

TEST(LauncherCommandLine, ReadsPlainArgumentsAsTheSystemDoesAndNothingElseAsALink) {
  ASSERT_TRUE(validateLaunchLink(kLocalLink).accepted);
  const std::string program =
      R"(C:\Users\João\AppData\Local\Programs\Velquarin\Launcher\VelquarinLauncher.exe)";
  for (const ReadCase& c : kReadCases) {
    const std::string line = "\"" + program + "\"" + c.rest;
    std::vector<std::string> expected{program};
    expected.insert(expected.end(), c.arguments.begin(), c.arguments.end());
    const std::vector<std::string> read = readLauncherCommandLine(line);
    EXPECT_EQ(read, expected) << line;

    // A line not written plainly is one argument with a quote in it, which starts nothing.
    const bool split = read.size() != 2 || read[1].find('"') == std::string::npos;
    if (!split) {
      EXPECT_FALSE(validateLaunchLink(read[1]).accepted) << line;
    }

#ifdef _WIN32
    const std::vector<std::string> system = splitBySystem(line);
    if (split) {
      EXPECT_EQ(system, read) << line;
    } else {
      // What the launcher would have read without its own rule.
      EXPECT_EQ(system.size() == 2 && validateLaunchLink(system[1]).accepted, c.systemSplitAccepted)
          << line;
    }
#endif
  }
}

TEST(LauncherCommandLine, TakesTheProgramAsTheSystemDoes) {
  EXPECT_EQ(readLauncherCommandLine(R"(C:\x\launcher.exe )" + kLocalLink),
            (std::vector<std::string>{R"(C:\x\launcher.exe)", kLocalLink}));
  // No escapes in the program's name: a quote ends it, a backslash is a backslash.
  EXPECT_EQ(readLauncherCommandLine(R"("C:\x\"a)"), (std::vector<std::string>{R"(C:\x\)", "a"}));
  EXPECT_EQ(readLauncherCommandLine(R"("C:\a b\launcher.exe)"),
            (std::vector<std::string>{R"(C:\a b\launcher.exe)"}));
  EXPECT_EQ(readLauncherCommandLine(""), (std::vector<std::string>{""}));
  EXPECT_EQ(readLauncherCommandLine(" x"), (std::vector<std::string>{"", "x"}));
#ifdef _WIN32
  for (const std::string line : {R"(C:\x\launcher.exe a)", R"("C:\x\"a)", R"(C:\x"y".exe a)"}) {
    EXPECT_EQ(splitBySystem(line), readLauncherCommandLine(line)) << line;
  }
#endif
}

}  // namespace
}  // namespace velquarin::windows
