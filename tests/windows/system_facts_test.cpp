// What the Windows launcher asks of the system, under Wine: which processors' programs it runs,
// and which program the shell opens the launcher's links with.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/windows/link_handler.hpp"
#include "platform/windows/module_path.hpp"
#include "platform/windows/program_machines.hpp"
#include "platform/windows/ui_libraries.hpp"

namespace velquarin::windows {
namespace {

constexpr std::uint16_t kI386 = 0x014c;
constexpr std::uint16_t kAmd64 = 0x8664;
constexpr std::uint16_t kArm64 = 0xaa64;
constexpr std::uint16_t kArm = 0x01c4;

using Machines = std::vector<std::uint16_t>;

// An answer of a Windows call, for the machines it names; none for the others.
std::function<std::optional<bool>(std::uint16_t)> answering(
    const std::map<std::uint16_t, bool>& runs) {
  return [runs](std::uint16_t machine) -> std::optional<bool> {
    const auto found = runs.find(machine);
    if (found == runs.end()) return std::nullopt;
    return found->second;
  };
}

TEST(ProgramMachines, AreWhatTheNewestCallThisWindowsHasSays) {
  struct Case {
    const char* windows;
    MachineAnswers answers;
    Machines expected;
    std::uint16_t asker = kI386;  // the machine of the program that asks
  };
  const Case cases[] = {
      {"Windows 11 on ARM64",
       {kArm64, answering({{kI386, true}, {kAmd64, true}, {kArm64, true}}), {}},
       {kArm64, kI386, kAmd64}},
      {"Windows 10 on ARM64 (no x64 emulation)",
       {kArm64, {}, answering({{kI386, true}, {kAmd64, false}, {kArm64, false}})},
       {kArm64, kI386}},
      {"x64 Windows 11",
       {kAmd64, answering({{kI386, true}, {kAmd64, true}, {kArm64, false}}), {}},
       {kAmd64, kI386}},
      {"x64 Windows Server without WOW64",
       {kAmd64, {}, answering({{kI386, false}, {kAmd64, false}, {kArm64, false}})},
       {kAmd64},
       kAmd64},
      {"32-bit Windows 10", {kI386, {}, answering({{kI386, false}, {kAmd64, false}})}, {kI386}},
      // A call that fails for a machine leaves it to the older call, then to the table.
      {"x64 Windows 11 whose newest call fails",
       {kAmd64, answering({}), answering({{kI386, true}})},
       {kAmd64, kI386}},
      {"x64 Windows 10 before 1709", {kAmd64, {}, {}}, {kAmd64, kI386}},
      {"32-bit Windows 10 before 1709", {kI386, {}, {}}, {kI386}},
      {"a native machine Windows would not name", {0, {}, {}}, {kI386}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(runnableMachines(c.answers, c.asker), c.expected) << c.windows;
  }
  // A machine the calls name beyond the three (32-bit ARM) is not asked about.
  EXPECT_EQ(runnableMachines({kArm64, answering({{kArm, true}}), {}}, kI386),
            (Machines{kArm64, kI386}));
}

TEST(ProgramMachines, ThisWindowsRunsThisProgramAndItsOwnMachine) {
  USHORT process = 0;
  USHORT native = 0;
  ASSERT_NE(IsWow64Process2(GetCurrentProcess(), &process, &native), 0);
  const Machines machines = runnableMachines();
  ASSERT_FALSE(machines.empty());
  EXPECT_EQ(machines.front(), native);
  EXPECT_NE(std::find(machines.begin(), machines.end(), kI386), machines.end());
  // Under Wine on x86-64 (and on x64 Windows), x86 and x64 and nothing else.
  if (native == kAmd64) {
    EXPECT_EQ(machines, (Machines{kAmd64, kI386}));
  }
}

// --- The links' handler --------------------------------------------------------------------------

TEST(LinkHandler, TheProgramOfACommandIsItsFirstQuotedOrBareWord) {
  const std::pair<const wchar_t*, const wchar_t*> cases[] = {
      {L"\"C:\\Program Files\\V\\VelquarinLauncher.exe\" \"%1\"",
       L"C:\\Program Files\\V\\VelquarinLauncher.exe"},
      {L"C:\\V\\launcher.exe \"%1\"", L"C:\\V\\launcher.exe"},
      {L"  \"C:\\V\\launcher.exe\"", L"C:\\V\\launcher.exe"},
      {L"C:\\V\\launcher.exe", L"C:\\V\\launcher.exe"},
      {L"\"C:\\V\\unterminated.exe", L"C:\\V\\unterminated.exe"},
      {L"", L""},
  };
  for (const auto& [command, program] : cases) EXPECT_EQ(commandProgram(command), program);
}

class LinkHandlerTest : public ::testing::Test {
 protected:
  const std::wstring scheme_ = L"velquarin-test-" + std::to_wstring(GetCurrentProcessId());
  const std::wstring self_ = executablePath();
  UiLibraries libraries_;

  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, (L"Software\\Classes\\" + scheme_).c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, scheme_.c_str());
  }

  // As the installer registers it, for this user. Windows merges the user's classes into
  // HKEY_CLASSES_ROOT; Wine reads associations only from its own HKEY_CLASSES_ROOT, so under Wine
  // the key is written there as well.
  void registerCommand(const std::wstring& command) {
    writeCommand(HKEY_CURRENT_USER, L"Software\\Classes\\" + scheme_, command);
    if (underWine()) writeCommand(HKEY_CLASSES_ROOT, scheme_, command);
  }

  static bool underWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  }

  static void writeCommand(HKEY root, const std::wstring& key, const std::wstring& command) {
    HKEY scheme = nullptr;
    ASSERT_EQ(
        RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &scheme, nullptr),
        ERROR_SUCCESS);
    RegSetValueExW(scheme, L"URL Protocol", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""),
                   sizeof(wchar_t));
    RegCloseKey(scheme);
    ASSERT_EQ(RegSetKeyValueW(root, (key + L"\\shell\\open\\command").c_str(), nullptr, REG_SZ,
                              command.c_str(),
                              static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
  }
};

TEST_F(LinkHandlerTest, NamesTheRegisteredCommandAndWhetherItRunsThisProgram) {
  EXPECT_EQ(findLinkHandler(libraries_, scheme_, self_).command, L"") << "nothing registered";

  const std::wstring command = L"\"" + self_ + L"\" \"%1\"";
  registerCommand(command);
  LinkHandlerFacts facts = findLinkHandler(libraries_, scheme_, self_);
  EXPECT_EQ(facts.command, command);
  EXPECT_TRUE(facts.runsProgram);

  registerCommand(L"\"C:\\Outro\\VelquarinLauncher.exe\" \"%1\"");
  facts = findLinkHandler(libraries_, scheme_, self_);
  EXPECT_EQ(facts.command, L"\"C:\\Outro\\VelquarinLauncher.exe\" \"%1\"");
  EXPECT_FALSE(facts.runsProgram);
}

TEST_F(LinkHandlerTest, KnowsThisProgramWrittenAnotherWay) {
  std::wstring upper = self_;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
  std::wstring slashes = self_;
  std::replace(slashes.begin(), slashes.end(), L'\\', L'/');
  EXPECT_TRUE(isSameFile(self_, upper));
  EXPECT_TRUE(isSameFile(self_, slashes));

  // The same file under another name: a hard link in another folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("velquarin handler " + std::to_string(GetCurrentProcessId()));
  std::filesystem::create_directories(folder / L"outra pasta");
  const std::wstring launcher = (folder / L"VelquarinLauncher.exe").wstring();
  const std::wstring linked = (folder / L"outra pasta" / L"outro nome.exe").wstring();
  const std::wstring copied = (folder / L"cópia.exe").wstring();
  ASSERT_NE(CopyFileW(self_.c_str(), launcher.c_str(), TRUE), 0);
  ASSERT_NE(CreateHardLinkW(linked.c_str(), launcher.c_str(), nullptr), 0);
  ASSERT_NE(CopyFileW(self_.c_str(), copied.c_str(), TRUE), 0);
  EXPECT_TRUE(isSameFile(launcher, linked));
  EXPECT_FALSE(isSameFile(launcher, copied)) << "a copy is another launcher";
  EXPECT_FALSE(isSameFile(launcher, (folder / L"nenhum.exe").wstring()));
  EXPECT_FALSE(isSameFile(launcher, L""));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace velquarin::windows
