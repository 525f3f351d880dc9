#pragma once

// The first bytes of programs, made in the test: an ELF header with an optional program
// interpreter, a PE image's headers, for the file checks on the recording platform.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform_services.hpp"
#include "recording_platform.hpp"

namespace velquarin::testing {

inline void putBytes(std::string& bytes, std::size_t offset, std::uint64_t value, std::size_t width,
                     bool little = true) {
  if (bytes.size() < offset + width) bytes.resize(offset + width, '\0');
  for (std::size_t i = 0; i < width; ++i) {
    const std::size_t at = offset + (little ? i : width - 1 - i);
    bytes[at] = static_cast<char>((value >> (8 * i)) & 0xFFU);
  }
}

inline constexpr std::uint16_t kMachineX86 = 3;
inline constexpr std::uint16_t kMachineX86_64 = 62;
inline constexpr std::uint16_t kMachineAarch64 = 183;

// An ELF executable's header, and one program header: PT_INTERP naming `interpreter` when given.
inline std::string elfStart(bool is64Bit, std::uint16_t machine,
                            const std::optional<std::string>& interpreter = std::nullopt,
                            bool little = true, std::uint16_t type = 2) {
  std::string bytes =
      "\x7f"
      "ELF";
  bytes += static_cast<char>(is64Bit ? 2 : 1);
  bytes += static_cast<char>(little ? 1 : 2);
  bytes += '\1';
  bytes.resize(16, '\0');
  putBytes(bytes, 16, type, 2, little);
  putBytes(bytes, 18, machine, 2, little);
  const std::size_t headers = is64Bit ? 64 : 52;
  const std::size_t entrySize = is64Bit ? 56 : 32;
  putBytes(bytes, is64Bit ? 32 : 28, headers, is64Bit ? 8 : 4, little);
  putBytes(bytes, is64Bit ? 54 : 42, entrySize, 2, little);
  putBytes(bytes, is64Bit ? 56 : 44, interpreter ? 1 : 0, 2, little);
  bytes.resize(headers + entrySize, '\0');
  if (interpreter) {
    const std::size_t at = headers + entrySize;
    putBytes(bytes, headers, 3, 4, little);  // PT_INTERP
    putBytes(bytes, headers + (is64Bit ? 8 : 4), at, is64Bit ? 8 : 4, little);
    putBytes(bytes, headers + (is64Bit ? 32 : 16), interpreter->size() + 1, is64Bit ? 8 : 4,
             little);
    bytes += *interpreter;
    bytes += '\0';
  }
  return bytes;
}

inline std::string x86_64Program() {
  return elfStart(true, kMachineX86_64, std::string("/lib64/ld-linux-x86-64.so.2"));
}

inline constexpr std::uint16_t kSubsystemGui = 2;

// "MZ", e_lfanew, "PE\0\0", the COFF header's machine and the optional header's subsystem.
inline std::string peStart(std::uint16_t machine, std::uint16_t subsystem = kSubsystemGui,
                           bool withPeSignature = true) {
  std::string bytes = "MZ";
  constexpr std::size_t kPeAt = 0x80;
  putBytes(bytes, 0x3c, kPeAt, 4);
  bytes.resize(kPeAt, '\0');
  if (!withPeSignature) return bytes;
  bytes += std::string("PE\0\0", 4);
  putBytes(bytes, kPeAt + 4, machine, 2);
  putBytes(bytes, kPeAt + 4 + 20, machine == 0x8664 ? 0x20b : 0x10b, 2);  // optional header magic
  putBytes(bytes, kPeAt + 4 + 20 + 68, subsystem, 2);
  bytes.resize(1024, '\0');
  return bytes;
}

// A thin Mach-O header for one processor, in that processor's byte order.
inline std::string machOThin(std::uint32_t cpu, bool is64Bit = true, bool bigEndian = false) {
  std::string bytes;
  putBytes(bytes, 0, is64Bit ? 0xfeedfacf : 0xfeedface, 4, !bigEndian);
  putBytes(bytes, 4, cpu, 4, !bigEndian);
  putBytes(bytes, 12, 2, 4, !bigEndian);  // MH_EXECUTE
  bytes.resize(is64Bit ? 32 : 28, '\0');
  return bytes;
}

// A universal image's header: big-endian, one fat_arch (or fat_arch_64) per processor.
inline std::string machOFat(const std::vector<std::uint32_t>& cpus, bool is64 = false) {
  std::string bytes;
  putBytes(bytes, 0, is64 ? 0xcafebabf : 0xcafebabe, 4, false);
  putBytes(bytes, 4, cpus.size(), 4, false);
  const std::size_t entry = is64 ? 32 : 20;
  for (std::size_t i = 0; i < cpus.size(); ++i) {
    putBytes(bytes, 8 + i * entry, cpus[i], 4, false);
  }
  bytes.resize(8 + cpus.size() * entry, '\0');
  return bytes;
}

// The platform answers as a Mac does (Apple silicon with Rosetta, macOS 15, by default), and a
// bundle it copies keeps what the test made of it.
inline void actAsMac(RecordingPlatform& platform) {
  platform.offersMacSystem = true;
  platform.mac.onCopy = [&platform](const std::string& from, const std::string& to) {
    if (const auto info = platform.mac.bundles.find(from); info != platform.mac.bundles.end()) {
      platform.mac.bundles[to] = info->second;
      const std::string executable = "/Contents/MacOS/" + info->second.executable;
      if (const auto start = platform.fileStarts.find(from + executable);
          start != platform.fileStarts.end()) {
        platform.fileStarts[to + executable] = start->second;
      }
    }
    platform.existingPaths.insert(to);
    platform.fileKinds[to] = FileKind::directory;
  };
}

inline constexpr std::uint32_t kMachOX86_64 = 0x01000007;

// An application bundle: a folder, its Info.plist, and the start of its executable (an Intel one
// by default, as the projector is).
inline void addMacBundle(RecordingPlatform& platform, const std::string& path,
                         std::string executableStart = machOThin(kMachOX86_64),
                         const std::string& identifier = "com.example.flashplayer.projector") {
  actAsMac(platform);
  platform.existingPaths.insert(path);
  platform.fileKinds[path] = FileKind::directory;
  platform.mac.bundles[path] = BundleInfo{.executable = "Flash Player", .identifier = identifier};
  platform.fileStarts[path + "/Contents/MacOS/Flash Player"] = std::move(executableStart);
}

// The launcher runs as an x86-64 program, as the profile reads from /proc/self/exe.
inline void runAsX86_64(RecordingPlatform& platform) {
  platform.fileStarts["/proc/self/exe"] = x86_64Program();
}

// A file at the path holding these bytes, runnable or not.
inline void addFile(RecordingPlatform& platform, const std::string& path, std::string start,
                    FileKind kind = FileKind::executableFile) {
  platform.existingPaths.insert(path);
  platform.fileKinds[path] = kind;
  platform.fileStarts[path] = std::move(start);
}

}  // namespace velquarin::testing
