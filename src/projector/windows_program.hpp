#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace velquarin {

// What a file picked or found on Windows is, as far as starting it as the projector goes.
enum class WindowsProgramCheck {
  program,         // a PE image for i386, AMD64 or ARM64 that this Windows runs, with the GUI or
                   // console subsystem
  refusedName,     // not an .exe, or a name Windows would read another way (see below)
  shortcut,        // a .lnk, or a file that starts like one
  otherMachine,    // a PE image for a processor this Windows does not run programs of
  needs64Bit,      // an AMD64 image on a Windows that runs 32-bit x86 programs only
  otherSubsystem,  // a PE image that is no program (a driver, an EFI image, ...)
  notAProgram,     // anything else, a DOS program included
  archive,
  flashMovie,
};

// Judges the path's name and the file's first bytes (at least the first 4 KiB, where the PE
// headers lie), for a Windows that runs programs of `runnableMachines` (PE machine numbers; of
// them only i386, AMD64 and ARM64 count). Only a name ending in ".exe" passes: CreateProcess adds
// ".exe" to a name without an extension, and runs .bat and .cmd files through cmd.exe. A name
// ending in dots or spaces (which Windows drops) or naming an alternate data stream (":") is
// refused too.
WindowsProgramCheck checkWindowsProgram(std::string_view path, std::string_view start,
                                        std::span<const std::uint16_t> runnableMachines);

inline constexpr std::uint16_t kPeMachineI386 = 0x014c;
inline constexpr std::uint16_t kPeMachineAmd64 = 0x8664;
inline constexpr std::uint16_t kPeMachineArm64 = 0xaa64;

}  // namespace velquarin
