// The Win32 side of the Windows platform, run under Wine: text at the Win32 border, the arguments,
// the registry settings, file kinds and first bytes within a time limit, the executable's path,
// system messages with their inserts, and starting and watching a program
// (tests/windows/test_projector.cpp stands in for the projector).
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/launch_arguments.hpp"
#include "platform/windows/bounded_file_access.hpp"
#include "platform/windows/module_path.hpp"
#include "platform/windows/process_arguments.hpp"
#include "platform/windows/process_watch.hpp"
#include "platform/windows/registry_settings.hpp"
#include "platform/windows/system_message.hpp"
#include "platform/windows/wide_text.hpp"
#include "platform/windows/windows_files.hpp"
#include "validation/launch_link.hpp"

namespace velquarin::windows {
namespace {

using namespace std::chrono_literals;

// Percent-encoded throughout its target, so it holds no quote, space or backslash that command
// line splitting could touch. The argument tests check that it is accepted as it stands, which
// pins a refusal of the variants on what was added to it.
const std::string kLink =
    "velquarin-local://launch?target=https%3A%2F%2Fsorvanta.com.br%2Fspacemap%2Fpreloader.swf";

// --- Text ----------------------------------------------------------------------------------------

TEST(WideText, RoundTripsWellFormedTextAndRefusesTheRest) {
  // Mixes UTF-8 sequences of one to four bytes: plain letters, "ã" (two), the dash and the kanji
  // (three), the emoji (four).
  const std::string text = "Não foi possível abrir — 日本 😀";
  ASSERT_TRUE(toWide(text).has_value());
  EXPECT_EQ(toUtf8(*toWide(text)), text);
  // U+1F600 does not fit in one 16-bit unit: less 0x10000 it is 0xF600, whose upper ten bits 0x3D
  // give D83D and whose lower ten 0x200 give DE00.
  EXPECT_EQ(toWide("😀"), std::wstring(L"\xD83D\xDE00"));
  // Empty text is a valid result, distinct from the nullopt that stands for refusal.
  EXPECT_EQ(toWide(""), std::wstring());

  // A lead byte with nothing after it, a byte UTF-8 has no use for, an encoded surrogate, and a
  // NUL within the text. The last needs its length, 3 + 1 + 6 = 10, since a string built from the
  // bare literal would end at "nul".
  for (const std::string& bad : {std::string("\xC3"), std::string("a\xFF"),
                                 std::string("\xED\xA0\x80"), std::string("nul\0inside", 10)}) {
    EXPECT_EQ(toWide(bad), std::nullopt) << bad;
  }
  // Each half of a surrogate pair is refused alone: here a high one at the end, below a low one
  // with nothing before it.
  EXPECT_EQ(toUtf8(std::wstring(L"a\xD800")), std::nullopt);
  EXPECT_EQ(toUtf8(std::wstring(L"\xDC00z")), std::nullopt);
}

TEST(WideText, ReplacesOnlyLoneSurrogates) {
  EXPECT_EQ(toUtf8Replacing(L"a\xD800z"), "a\xEF\xBF\xBDz");
  // A low half before a pair must not upset the pair: the two lone halves become three bytes each
  // and the pair its four, ten bytes in all.
  EXPECT_EQ(toUtf8Replacing(L"\xDC00\xD83D\xDE00\xD800"),
            "\xEF\xBF\xBD\xF0\x9F\x98\x80\xEF\xBF\xBD");
  EXPECT_EQ(toUtf8Replacing(L"São Paulo"), "São Paulo");
}

// --- Arguments -----------------------------------------------------------------------------------

TEST(CommandLineArguments, ReadsTheLinkAsWrittenAndNeverAcceptsIllFormedText) {
  const std::wstring link = toWide(kLink).value();
  // The enclosing quotes go, while the backslashes in the program's path stay, as none of them
  // stands before a quote.
  EXPECT_EQ(commandLineArguments((L"\"C:\\a b\\launcher.exe\" \"" + link + L"\"").c_str()),
            (std::vector<std::string>{"C:\\a b\\launcher.exe", kLink}));

  // A lone surrogate stays an argument of its own, read as U+FFFD, which no link may hold.
  const std::vector<std::string> arguments =
      commandLineArguments((L"launcher.exe " + link + L"\xD800").c_str());
  ASSERT_EQ(arguments.size(), 2U);
  EXPECT_EQ(arguments[1], kLink + "\xEF\xBF\xBD");
  // The damaged argument is still handed over as the sole link. It is the validation on the next
  // line that refuses it, so the two calls have to be used together.
  ASSERT_TRUE(soleLinkArgument(arguments).has_value());
  EXPECT_FALSE(validateLaunchLink(*soleLinkArgument(arguments)).accepted);
  EXPECT_TRUE(validateLaunchLink(kLink).accepted);

  // What links with a quote become under "%1": more than one argument, or one that holds the
  // quotes as they came; neither is a link that starts anything.
  const std::vector<std::string> injected =
      commandLineArguments((L"launcher.exe \"" + link + L"\" --evil \"y\"").c_str());
  // The quote inside the text closes the first argument early, which leaves the program, the link,
  // --evil and y. The count alone then makes soleLinkArgument give nothing, though the link among
  // them is well formed.
  EXPECT_EQ(injected.size(), 4U);
  EXPECT_EQ(soleLinkArgument(injected), std::nullopt);
  const std::wstring quoted =
      L"velquarin-local://launch?\"target=http://0.local/spacemap/preloader.swf";
  const std::vector<std::string> unsplit =
      commandLineArguments((L"launcher.exe \"" + quoted + L"\"").c_str());
  ASSERT_EQ(unsplit.size(), 2U);
  // Usual splitting would drop all three quotes and leave what looks like an ordinary link.
  // Keeping them in the argument is what lets validation see and refuse them.
  EXPECT_EQ(unsplit[1], "\"" + toUtf8(quoted).value() + "\"");
  EXPECT_FALSE(validateLaunchLink(unsplit[1]).accepted);
}

// --- Settings ------------------------------------------------------------------------------------

class RegistrySettingsTest : public ::testing::Test {
 protected:
  // The process id keeps runs at the same time out of each other's values. Declared before
  // settings_, which is built from it, since members are initialized in order of declaration.
  const std::wstring subkey_ =
      L"Software\\Sorvanta\\Velquarin Launcher Tests\\" + std::to_wstring(GetCurrentProcessId());
  RegistrySettings settings_{subkey_};

  // The result is ignored because a test may end without having created the key. Only this
  // process's subkey goes; the parent keys stay.
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, subkey_.c_str()); }

  // Goes straight to the registry, past RegistrySettings::write, to plant types and text that the
  // class itself would not write. For text, bytes must count the terminating NUL. A failed ASSERT
  // here leaves only this helper, and the test that called it goes on.
  void writeRaw(const wchar_t* name, DWORD type, const void* data, DWORD bytes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, subkey_.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

TEST_F(RegistrySettingsTest, KeepsTextWrittenAsRegSzAndReadsNothingElse) {
  EXPECT_EQ(settings_.read("FlashProjectorPath"), std::nullopt) << "no key yet";

  const std::string path = "D:\\Jogos\\Ação\\flashplayer_32_sa.exe";
  ASSERT_TRUE(settings_.write("FlashProjectorPath", path));
  EXPECT_EQ(settings_.read("FlashProjectorPath"), path);
  EXPECT_EQ(settings_.read("OtherValue"), std::nullopt);

  // Stored as REG_SZ with its terminating NUL counted, as other programs expect.
  DWORD type = 0;
  DWORD bytes = 0;
  // With no buffer given, the call reports only type and size. RRF_RT_ANY lets every type through,
  // so that the check below, not the query, judges what was stored.
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, subkey_.c_str(), L"FlashProjectorPath", RRF_RT_ANY,
                         &type, nullptr, &bytes),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  // Counted in UTF-16 units, not UTF-8 bytes: "Ação" is four units but six bytes, so the size of
  // path itself would give a wrong figure.
  EXPECT_EQ(bytes, (toWide(path)->size() + 1) * sizeof(wchar_t));

  // Longer than MAX_PATH, as a long path can be.
  const std::string longPath = "C:\\" + std::string(5000, 'x') + "\\flashplayer.exe";
  // 3 + 5000 + 16 characters, 5019 in all, so a read through a buffer of fixed MAX_PATH size would
  // fail or cut the text.
  ASSERT_TRUE(settings_.write("FlashProjectorPath", longPath));
  EXPECT_EQ(settings_.read("FlashProjectorPath"), longPath);

  EXPECT_FALSE(settings_.write("FlashProjectorPath", "not UTF-8 \xFF"));
  // A refused write must leave the earlier value whole, neither cleared nor half replaced.
  EXPECT_EQ(settings_.read("FlashProjectorPath"), longPath);
}

TEST_F(RegistrySettingsTest, RemovesOneValueAndKeepsTheRest) {
  EXPECT_TRUE(settings_.remove("FlashProjectorPath")) << "nothing to remove, not even the key";
  ASSERT_TRUE(settings_.write("FlashProjectorPath", "C:\\Jogos\\flashplayer.exe"));
  // A second value under the same key shows that remove takes away one value and not the key with
  // all it holds.
  ASSERT_TRUE(settings_.write("Other", "kept"));
  EXPECT_TRUE(settings_.remove("FlashProjectorPath"));
  EXPECT_EQ(settings_.read("FlashProjectorPath"), std::nullopt);
  EXPECT_EQ(settings_.read("Other"), "kept");
  // Removing twice succeeds both times: success means that the value is absent afterwards, not
  // that it was there before.
  EXPECT_TRUE(settings_.remove("FlashProjectorPath"));
}

TEST_F(RegistrySettingsTest, AValueOfAnotherTypeOrIllFormedTextReadsAsNothing) {
  const DWORD number = 7;
  writeRaw(L"Number", REG_DWORD, &number, sizeof(number));
  const char bytes[] = "C:\\x.exe";
  writeRaw(L"Binary", REG_BINARY, bytes, sizeof(bytes));
  // The literal's own NUL follows the two written ones, so the list is properly ended and only its
  // type can be the reason for refusing it.
  const wchar_t multi[] = L"C:\\x.exe\0\0";
  writeRaw(L"Multi", REG_MULTI_SZ, multi, sizeof(multi));
  // Here the type is the right one and the text is at fault, so the refusal has to come from the
  // conversion to UTF-8.
  const wchar_t lone[] = L"C:\\x\xD800.exe";
  writeRaw(L"Lone", REG_SZ, lone, sizeof(lone));

  for (const char* name : {"Number", "Binary", "Multi", "Lone"}) {
    EXPECT_EQ(settings_.read(name), std::nullopt) << name;
  }
}

TEST_F(RegistrySettingsTest, ExpandsAnExpandableValueAndNothingElse) {
  // Set for this process only, which is also the one that expands the values below.
  SetEnvironmentVariableW(L"VELQUARIN_TEST_GAMES", L"D:\\Jogos e Ação");
  const wchar_t expandable[] = L"%VELQUARIN_TEST_GAMES%\\flashplayer.exe";
  writeRaw(L"Expandable", REG_EXPAND_SZ, expandable, sizeof(expandable));
  // A variable that does not exist keeps its percent signs and name, so the value reads back as it
  // was stored.
  const wchar_t unset[] = L"%VELQUARIN_TEST_UNSET%\\flashplayer.exe";
  writeRaw(L"Unset", REG_EXPAND_SZ, unset, sizeof(unset));
  // The same variable in a REG_SZ value has to stay unexpanded, and the single percent sign after
  // 100 has to survive too.
  const wchar_t plain[] = L"%VELQUARIN_TEST_GAMES%\\100%\\flashplayer.exe";
  writeRaw(L"Plain", REG_SZ, plain, sizeof(plain));
  // Longer once expanded than the value as stored.
  const std::wstring many = std::wstring(L"%VELQUARIN_TEST_GAMES%") + L";" +
                            L"%VELQUARIN_TEST_GAMES%;%VELQUARIN_TEST_GAMES%";
  const std::size_t manyBytes = (many.size() + 1) * sizeof(wchar_t);
  writeRaw(L"Many", REG_EXPAND_SZ, many.c_str(), static_cast<DWORD>(manyBytes));

  EXPECT_EQ(settings_.read("Expandable"), "D:\\Jogos e Ação\\flashplayer.exe");
  EXPECT_EQ(settings_.read("Unset"), "%VELQUARIN_TEST_UNSET%\\flashplayer.exe");
  EXPECT_EQ(settings_.read("Plain"), "%VELQUARIN_TEST_GAMES%\\100%\\flashplayer.exe");
  EXPECT_EQ(settings_.read("Many"), "D:\\Jogos e Ação;D:\\Jogos e Ação;D:\\Jogos e Ação");
  // A null value deletes the variable, so that later tests in this process do not find it.
  SetEnvironmentVariableW(L"VELQUARIN_TEST_GAMES", nullptr);
}

// --- Files and paths -----------------------------------------------------------------------------

std::string temporaryFolder() {
  wchar_t folder[MAX_PATH + 1];
  // The length returned leaves out the terminating NUL, and the path ends in a backslash, which is
  // why callers append a name without a separator.
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  return toUtf8(std::wstring(folder, length)).value();
}

TEST(WindowsFiles, TellsFoldersFilesAndNothingApart) {
  const std::string folder =
      temporaryFolder() + "velquarin files " + std::to_string(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(toWide(folder)->c_str(), nullptr));
  const std::string file = folder + "\\flashplayer_32_sa.exe";
  // The unnamed stream is destroyed at the end of the statement, which closes the file before its
  // kind is asked for.
  std::ofstream(toWide(file)->c_str()) << "MZ";

  EXPECT_EQ(fileKindAtPath(folder), FileKind::directory);
  EXPECT_EQ(fileKindAtPath(folder + "\\"), FileKind::directory);
  EXPECT_EQ(fileKindAtPath(file), FileKind::regularFile);
  EXPECT_EQ(fileKindAtPath(folder + "/flashplayer_32_sa.exe"), FileKind::regularFile);
  EXPECT_EQ(fileKindAtPath(folder + "\\missing.exe"), FileKind::missing);
  // Empty and ill-formed paths count as missing, so callers need no separate error case for them.
  EXPECT_EQ(fileKindAtPath(""), FileKind::missing);
  EXPECT_EQ(fileKindAtPath(folder + "\\\xFF.exe"), FileKind::missing);

  // The file goes first, because RemoveDirectoryW removes only an empty folder.
  DeleteFileW(toWide(file)->c_str());
  RemoveDirectoryW(toWide(folder)->c_str());
}

TEST(BoundedFileAccess, WaitsForLocalDisksOnlyAsLongAsTheyTake) {
  const std::pair<const wchar_t*, FilePlace> places[] = {
      {L"C:\\Jogos\\flashplayer.exe", FilePlace::localDisk},
      {L"c:/Jogos/flashplayer.exe", FilePlace::localDisk},
      {L"\\\\?\\C:\\Jogos\\flashplayer.exe", FilePlace::localDisk},
      {L"flashplayer.exe", FilePlace::localDisk},            // on the current folder's drive
      {L"Q:\\none\\flashplayer.exe", FilePlace::localDisk},  // no such drive: answers at once
      {L"\\\\server\\share\\flashplayer.exe", FilePlace::elsewhere},
      {L"//server/share/flashplayer.exe", FilePlace::elsewhere},
      {L"\\\\?\\UNC\\server\\share\\flashplayer.exe", FilePlace::elsewhere},
      {L"\\\\.\\pipe\\velquarin", FilePlace::elsewhere},
  };
  for (const auto& [path, place] : places) {
    EXPECT_EQ(filePlace(path), place) << toUtf8(path).value_or("?");
  }

  // A share that does not answer: given up at the limit while the question still waits, which
  // then runs to its end on what it owns.
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Both events are manual-reset and start unset, so once set they stay set however often they are
  // waited on.
  HANDLE finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // Captures copies of the handles, since the question goes on running after askWithin has
  // returned. Both handles must stay open until finished is set.
  const auto held = [release, finished] {
    WaitForSingleObject(release, INFINITE);
    SetEvent(finished);
  };
  EXPECT_FALSE(askWithin(L"\\\\server\\share\\flashplayer.exe", held, 50ms));
  // A wait of zero only looks: finished is still unset, so askWithin came back because of its
  // limit and not because the question had ended.
  EXPECT_EQ(WaitForSingleObject(finished, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(release);
  // Besides proving that the abandoned question ends, this wait keeps the handles from being
  // closed while it still uses them.
  EXPECT_EQ(WaitForSingleObject(finished, 10000), static_cast<DWORD>(WAIT_OBJECT_0));

  // A local disk is waited for past the limit.
  bool answered = false;
  // The question takes 300 ms against a limit of 20 ms, so a limit that held for local disks would
  // give false here. Capturing answered by reference relies on the question being over before the
  // call returns.
  EXPECT_TRUE(askWithin(
      L"C:\\Jogos\\flashplayer.exe",
      [&answered] {
        Sleep(300);
        answered = true;
      },
      20ms));
  EXPECT_TRUE(answered);
  CloseHandle(release);
  CloseHandle(finished);
}

TEST(BoundedFileAccess, ReadsTheFirstBytesOfRegularFilesOnly) {
  const std::wstring folder = toWide(temporaryFolder()).value() + L"velquarin bytes " +
                              std::to_wstring(GetCurrentProcessId());
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  const std::wstring file = folder + L"\\flashplayer.exe";
  constexpr char kHeader[] = "MZ\x90\0\3\0\0\0PE\0\0";
  // Built with an explicit length because of the NULs inside. sizeof counts the literal's own NUL
  // as well, hence the minus one, which leaves 12 bytes.
  const std::string header(kHeader, sizeof kHeader - 1);
  std::ofstream(file.c_str(), std::ios::binary) << header;
  const std::wstring empty = folder + L"\\empty.exe";
  std::ofstream(empty.c_str(), std::ios::binary).flush();

  EXPECT_EQ(firstBytesWithin(file, 2), "MZ");
  // The count is a ceiling and not a demand: asked for 4096, a file of 12 bytes gives its 12.
  EXPECT_EQ(firstBytesWithin(file, 4096), header);
  // An empty file was read and gives empty text; nullopt is kept for what could not be read as a
  // file, such as the missing path and the folder below.
  EXPECT_EQ(firstBytesWithin(empty, 4096), "");
  EXPECT_EQ(firstBytesWithin(folder + L"\\missing.exe", 4096), std::nullopt);
  EXPECT_EQ(firstBytesWithin(folder, 4096), std::nullopt);
  // A pipe is no file: nothing is read from it, so nothing waits for its other end.
  HANDLE pipe = CreateNamedPipeW(L"\\\\.\\pipe\\velquarin-bytes", PIPE_ACCESS_DUPLEX,
                                 PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
  // CreateNamedPipeW reports failure as INVALID_HANDLE_VALUE, so a comparison with null would miss
  // it.
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  EXPECT_EQ(firstBytesWithin(L"\\\\.\\pipe\\velquarin-bytes", 4096), std::nullopt);
  CloseHandle(pipe);

  EXPECT_EQ(fileKindWithin(file), FileKind::regularFile);
  EXPECT_EQ(fileKindWithin(folder), FileKind::directory);
  DeleteFileW(file.c_str());
  DeleteFileW(empty.c_str());
  RemoveDirectoryW(folder.c_str());
}

TEST(ExecutablePath, IsTheFullPathOfThisProgram) {
  const std::wstring path = executablePath();
  // Guards the lines below: with fewer than four characters, size() - 4 would wrap round to a huge
  // position.
  ASSERT_GT(path.size(), 3U);
  EXPECT_EQ(path[1], L':');
  EXPECT_EQ(path.substr(path.size() - 4), L".exe");
  EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(SystemMessage, IsTheSystemsTextWithoutItsLineBreak) {
  const std::string message = systemMessage(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(message.empty());
  EXPECT_NE(message.back(), '\n');
  EXPECT_NE(message.back(), '\r');
  // Codes with bit 29 set are reserved for applications, so the system has no text for this one
  // and the fallback sentence gives the number, in decimal.
  EXPECT_EQ(systemMessage(0x2000FFFF), "Erro 536936447 do Windows.");
}

TEST(SystemMessage, FillsEveryInsertSoThatNoneShows) {
  // "%1 is not a valid Win32 application.": the file's name in place of %1. Windows' texts for
  // the others hold inserts too (the wrong disk's, three), Wine's not all.
  const std::string badFormat = systemMessage(ERROR_BAD_EXE_FORMAT, "flash player ação.exe");
  EXPECT_NE(badFormat.find("flash player ação.exe"), std::string::npos) << badFormat;
  for (const DWORD error : {DWORD{ERROR_BAD_EXE_FORMAT}, DWORD{ERROR_EXE_MACHINE_TYPE_MISMATCH},
                            DWORD{ERROR_WRONG_DISK}, DWORD{ERROR_INVALID_ORDINAL}}) {
    const std::string message = systemMessage(error, "flash player ação.exe");
    // An insert left unfilled would show as a percent sign, such as %2 or %3 where a text has more
    // inserts than the one name given.
    EXPECT_EQ(message.find('%'), std::string::npos) << error << ": " << message;
  }
  // Without a name the insert still has to be filled or dropped, and the sentence must not be lost
  // with it.
  const std::string withoutName = systemMessage(ERROR_BAD_EXE_FORMAT);
  EXPECT_EQ(withoutName.find('%'), std::string::npos) << withoutName;
  EXPECT_FALSE(withoutName.empty());
}

// --- Starting and watching -----------------------------------------------------------------------

class ProcessWatchTest : public ::testing::Test {
 protected:
  // Spaces and accented letters in the folder put the quoting and the wide conversion to the test
  // at each start. Declared first, as the two paths below are built from it.
  const std::string folder_ =
      temporaryFolder() + "velquarin watch " + std::to_string(GetCurrentProcessId()) + " ação";
  const std::string projector_ = folder_ + "\\flash player.exe";
  const std::string record_ = folder_ + "\\record";

  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryW(toWide(folder_)->c_str(), nullptr));
    ASSERT_TRUE(
        CopyFileW(toWide(VELQUARIN_TEST_PROJECTOR)->c_str(), toWide(projector_)->c_str(), TRUE));
    // Set in this process and inherited by the projector, which is how the tests steer it without
    // adding to the arguments under test.
    SetEnvironmentVariableW(L"VELQUARIN_PROJECTOR_RECORD", toWide(record_)->c_str());
    // Started from elsewhere, so that the projector's own folder is seen to be chosen.
    SetCurrentDirectoryW(toWide(temporaryFolder())->c_str());
  }

  void TearDown() override {
    // Clears what any of the tests may have set, since the variables would otherwise reach the
    // projectors of later tests.
    for (const wchar_t* name : {L"VELQUARIN_PROJECTOR_RECORD", L"VELQUARIN_PROJECTOR_EXIT",
                                L"VELQUARIN_PROJECTOR_LINGER_MS", L"VELQUARIN_PROJECTOR_HANDLE"}) {
      SetEnvironmentVariableW(name, nullptr);
    }
    // A projector left running holds its file; it is short-lived.
    for (int i = 0; i < 50 && DeleteFileW(toWide(projector_)->c_str()) == FALSE; ++i) Sleep(100);
    DeleteFileW(toWide(record_)->c_str());
    RemoveDirectoryW(toWide(folder_)->c_str());
  }

  // The record's fields, NUL-ended, as the test projector wrote them.
  std::vector<std::string> recordFields() {
    // When no projector has run there is no file: the stream fails to open, bytes stays empty and
    // so does the result, which a test below relies on.
    std::ifstream file(toWide(record_)->c_str(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Each NUL ends a field, so empty ones are kept and bytes after the last NUL are dropped: "a",
    // NUL, NUL, "b" gives "a" and "", and no "b".
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1) {
      fields.push_back(bytes.substr(start, end - start));
    }
    return fields;
  }
};

TEST_F(ProcessWatchTest, PassesExactlyTheArgumentsInItsOwnFolderWithNoHandleOfOurs) {
  // A handle the launcher would hand on, were handles inherited.
  SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
  const std::wstring marker = toWide(folder_ + "\\inherit-marker").value();
  // Deleted when its handle is closed, so TearDown finds the folder free of it.
  HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            &inheritable, CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // An inherited handle has the same value in the child, so its number is enough for the projector
  // to look for it.
  SetEnvironmentVariableW(L"VELQUARIN_PROJECTOR_HANDLE",
                          std::to_wstring(reinterpret_cast<std::uintptr_t>(file)).c_str());
  SetEnvironmentVariableW(L"VELQUARIN_PROJECTOR_EXIT", L"0");

  // Each one strains the quoting differently. The empty one vanishes unless quoted, and in the one
  // with spaces that ends in a backslash, the backslash must be doubled or it would escape the
  // closing quote.
  const std::vector<std::string> arguments = {
      "https://sorvanta.com.br/spacemap/preloader.swf?a=1&b=2",
      "two words",
      "",
      "quote\"d",
      "tail\\",
      "tail space \\",
      "ação 😀"};
  const ProcessRun run = startAndWatchProcess(projector_, arguments, 10s);
  // Closed only after the run, so that the handle was open and inheritable while the program was
  // started.
  CloseHandle(file);

  EXPECT_EQ(run.end, ProcessRun::End::exited);
  EXPECT_EQ(run.status, 0U);
  // The order is that of the record. The count of seven shows that the empty argument arrived as
  // one of its own, and the cwd line names the projector's folder rather than the one set in
  // SetUp.
  std::vector<std::string> expected = {"args 7"};
  expected.insert(expected.end(), arguments.begin(), arguments.end());
  expected.insert(expected.end(), {"cwd " + folder_, "inherited-handle 0", "end"});
  EXPECT_EQ(recordFields(), expected);
}

TEST_F(ProcessWatchTest, ReportsAnEarlyEndWithItsWholeCode) {
  // The two large codes have their top bit set, so a status cut short or read as a signed number
  // would not match.
  for (const auto& [code, status] : std::map<std::wstring, std::uint32_t>{
           {L"3", 3U}, {L"0xC0000135", 0xC0000135U}, {L"0xFFFFFFFF", 0xFFFFFFFFU}}) {
    SetEnvironmentVariableW(L"VELQUARIN_PROJECTOR_EXIT", code.c_str());
    const ProcessRun run = startAndWatchProcess(projector_, {"x"}, 10s);
    EXPECT_EQ(run.end, ProcessRun::End::exited);
    EXPECT_EQ(run.status, status);
  }
}

TEST_F(ProcessWatchTest, LeavesARunningProgramRunningAtTheLimit) {
  SetEnvironmentVariableW(L"VELQUARIN_PROJECTOR_LINGER_MS", L"3000");
  // The limit of 200 ms falls well within the 3000 ms the program stays. TearDown then retries the
  // deletion for up to about 5 seconds, which outlasts it.
  const ProcessRun run = startAndWatchProcess(projector_, {"x"}, 200ms);
  EXPECT_EQ(run.end, ProcessRun::End::stillRunning);
}

TEST_F(ProcessWatchTest, AStartThatFailsGivesTheSystemsReason) {
  const std::string notAProgram = folder_ + "\\record.exe";
  std::ofstream(toWide(notAProgram)->c_str()) << "not a program";
  // Failures of different kinds: no such file, a folder, a file that is no program, a name with a
  // quote in it, and one that is not UTF-8. All must end in launchFailed with a reason, the last
  // two included.
  const std::string cases[] = {folder_ + "\\missing.exe", folder_, notAProgram,
                               folder_ + "\\quote\".exe", folder_ + "\\\xFF.exe"};
  for (const std::string& program : cases) {
    const ProcessRun run = startAndWatchProcess(program, {"x"}, 10s);
    EXPECT_EQ(run.end, ProcessRun::End::launchFailed) << program;
    EXPECT_FALSE(run.launchError.empty()) << program;
    EXPECT_NE(run.launchError.back(), '\n') << program;
  }
  const ProcessRun missing = startAndWatchProcess(folder_ + "\\missing.exe", {"x"}, 10s);
  // Compared with the message made without a file name, which holds only as long as the system's
  // text for this error has no insert.
  EXPECT_EQ(missing.launchError, systemMessage(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(missing.startProblem, ProcessRun::StartProblem::programMissing);
  // TearDown knows only the projector and the record, so any other file left in the folder would
  // keep it from being removed.
  DeleteFileW(toWide(notAProgram)->c_str());
}

TEST_F(ProcessWatchTest, AProgramWindowsCannotLoadIsNamedInTheSystemsSentence) {
  // The headers of a real program, which the pick check reads, and nothing of its body.
  const std::string truncated = folder_ + "\\flashplayer.exe";
  std::ifstream whole(toWide(projector_)->c_str(), std::ios::binary);
  // Filled with NULs beforehand, so the copy is 4096 bytes long even if the read brings fewer.
  std::string start(4096, '\0');
  whole.read(start.data(), static_cast<std::streamsize>(start.size()));
  std::ofstream(toWide(truncated)->c_str(), std::ios::binary) << start;

  const ProcessRun run = startAndWatchProcess(truncated, {"x"}, 10s);
  EXPECT_EQ(run.end, ProcessRun::End::launchFailed);
  // unknown here means that the system's own sentence is to be shown, which is why the next checks
  // look at its text.
  EXPECT_EQ(run.startProblem, ProcessRun::StartProblem::unknown);
  EXPECT_NE(run.launchError.find("flashplayer.exe"), std::string::npos) << run.launchError;
  EXPECT_EQ(run.launchError.find('%'), std::string::npos) << run.launchError;
  // The projector would have left a record had any of it run.
  EXPECT_TRUE(recordFields().empty());
  DeleteFileW(toWide(truncated)->c_str());
}

TEST(StartProblem, NamesWhatTheSharedCodeCanSayInItsOwnWords) {
  using Problem = ProcessRun::StartProblem;
  // Several codes may share one problem: a missing file and a missing folder are both
  // programMissing. The codes given as unknown are checked as well, so that mapping one of them
  // later is noticed here.
  const std::pair<DWORD, Problem> cases[] = {
      {ERROR_FILE_NOT_FOUND, Problem::programMissing},
      {ERROR_PATH_NOT_FOUND, Problem::programMissing},
      {ERROR_ACCESS_DENIED, Problem::accessDenied},
      {ERROR_SHARING_VIOLATION, Problem::fileBusy},
      {ERROR_NOT_ENOUGH_MEMORY, Problem::outOfMemory},
      {ERROR_COMMITMENT_LIMIT, Problem::outOfMemory},
      {740, Problem::elevationRequired},  // ERROR_ELEVATION_REQUIRED
      // Windows' own sentence, with the file in it, says these better.
      {ERROR_BAD_EXE_FORMAT, Problem::unknown},
      {ERROR_EXE_MACHINE_TYPE_MISMATCH, Problem::unknown},
      {ERROR_ACCESS_DISABLED_BY_POLICY, Problem::unknown},
      {225, Problem::unknown},  // ERROR_VIRUS_INFECTED
  };
  for (const auto& [error, problem] : cases) EXPECT_EQ(startProblemOf(error), problem) << error;
}

}  // namespace
}  // namespace velquarin::windows
