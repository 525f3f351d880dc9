/*
 * Decides from a file's name and first bytes whether it can be started as a Windows program, and
 * if not, which kind of obstacle to report. The checks run from the most telling to the most
 * general: shortcut, archive and movie first, then the name, then the PE headers. The headers are
 * read through one bounds-checked reader, so a truncated or odd file ends as a verdict, not as a
 * read past the buffer.
 */
#include "projector/windows_program.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "projector/file_signature.hpp"
#include "projector/path_components.hpp"

namespace velquarin {

namespace {

constexpr std::uint16_t kSubsystemGui = 2;
constexpr std::uint16_t kSubsystemConsole = 3;

// Reads an unsigned number of `width` bytes, or none if it does not lie wholly within `bytes`. The
// result has 32 bits, so width must not exceed 4.
std::optional<std::uint32_t> littleEndian(std::string_view bytes, std::size_t offset,
                                          std::size_t width) {
  // The offset is compared first so that the subtraction cannot wrap; offset + width could, with
  // an offset taken from the file.
  if (offset > bytes.size() || width > bytes.size() - offset) return std::nullopt;
  std::uint32_t value = 0;
  // Goes from the last byte to the first, so the bytes 4C 01 give 0x01, then 0x014C.
  for (std::size_t i = width; i > 0; --i) {
    value = (value << 8U) | static_cast<unsigned char>(bytes[offset + i - 1]);
  }
  return value;
}

// Windows drops trailing dots and spaces from a name, so "player.exe." opens "player.exe", and a
// colon after the drive names a stream of a file, not the file.
bool isPlainName(std::string_view path) {
  const std::string name = lastPathComponent(path, PathStyle::windows);
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  // The search starts after a drive's colon: "C:\a.exe" passes, while "C:\a.exe:b" is refused for
  // the colon at index 8.
  const std::size_t drive = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  return path.find(':', drive) == std::string_view::npos;
}

bool runs(std::uint32_t machine, std::span<const std::uint16_t> runnableMachines) {
  // Programs of other processors that some Windows runs (32-bit ARM, Itanium) are no projector's.
  if (machine != kPeMachineI386 && machine != kPeMachineAmd64 && machine != kPeMachineArm64) {
    return false;
  }
  return std::find(runnableMachines.begin(), runnableMachines.end(), machine) !=
         runnableMachines.end();
}

WindowsProgramCheck checkPeImage(std::string_view start,
                                 std::span<const std::uint16_t> runnableMachines) {
  // The four bytes at 0x3C hold the offset of the PE signature. It comes from the file and may
  // point anywhere; the next read checks it against the buffer.
  const std::optional<std::uint32_t> headerAt = littleEndian(start, 0x3c, 4);
  if (!headerAt || littleEndian(start, *headerAt, 4) != std::optional<std::uint32_t>(0x4550)) {
    return WindowsProgramCheck::notAProgram;  // "PE\0\0" missing: a DOS program, or no image
  }
  // The signature was read in full, so this sum is at most start.size() and cannot wrap.
  const std::size_t coff = *headerAt + std::size_t{4};
  const std::optional<std::uint32_t> machine = littleEndian(start, coff, 2);
  // The subsystem lies 68 bytes into the optional header, in PE32 and PE32+ alike.
  const std::optional<std::uint32_t> subsystem = littleEndian(start, coff + 20 + 68, 2);
  // Headers that reach past the bytes handed in count as no program, even if the file itself goes
  // on.
  if (!machine || !subsystem) return WindowsProgramCheck::notAProgram;
  if (!runs(*machine, runnableMachines)) {
    // all_of is true for an empty list, hence the separate test for emptiness below: with no known
    // machines the answer is otherMachine, not needs64Bit.
    const bool onlyI386 = std::all_of(runnableMachines.begin(), runnableMachines.end(),
                                      [](std::uint16_t runs) { return runs == kPeMachineI386; });
    return *machine == kPeMachineAmd64 && !runnableMachines.empty() && onlyI386
               ? WindowsProgramCheck::needs64Bit
               : WindowsProgramCheck::otherMachine;
  }
  if (*subsystem != kSubsystemGui && *subsystem != kSubsystemConsole) {
    return WindowsProgramCheck::otherSubsystem;
  }
  return WindowsProgramCheck::program;
}

}  // namespace

WindowsProgramCheck checkWindowsProgram(std::string_view path, std::string_view start,
                                        std::span<const std::uint16_t> runnableMachines) {
  // The length 4 is given because the literal holds zero bytes; without it the prefix would end
  // after "L".
  if (hasPathExtension(path, "lnk", PathStyle::windows) || start.starts_with({"L\0\0\0", 4})) {
    return WindowsProgramCheck::shortcut;
  }
  const FileSignature signature = identifyFile(start);
  // Archives and movies are told apart before the name is judged, so that a game file gets its own
  // answer instead of refusedName for not ending in ".exe".
  if (isArchive(signature)) return WindowsProgramCheck::archive;
  if (signature == FileSignature::flashMovie) return WindowsProgramCheck::flashMovie;
  if (!isPlainName(path) || !hasPathExtension(path, "exe", PathStyle::windows)) {
    return WindowsProgramCheck::refusedName;
  }
  if (signature != FileSignature::windowsProgram) return WindowsProgramCheck::notAProgram;
  return checkPeImage(start, runnableMachines);
}

}  // namespace velquarin
