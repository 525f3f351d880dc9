#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velquarin {

// What a file is, as far as starting it as a projector on this Linux machine goes.
struct LinuxProgramCheck {
  enum class Kind {
    program,  // an ELF this machine runs, or a "#!" script
    windowsProgram,
    otherMachine,       // an ELF for another processor, byte order or word size
    needs32BitSupport,  // a 32-bit x86 ELF whose loader this x86-64 system lacks
    flashMovie,
    tarArchive,    // a tar, or a compressed stream that may hold one
    otherArchive,  // a zip
    notAProgram,
  };
  Kind kind = Kind::notAProgram;
  // otherMachine: the file's processor, and this machine's, in Portuguese; empty when unknown.
  std::string fileMachine;
  std::string ownMachine;
};

// Judges a file by its first bytes against the launcher's own ELF header (`ownStart`, from
// /proc/self/exe): the same class, byte order and machine run, and so does a 32-bit x86 program
// on x86-64 when the program interpreter it names exists (or it names none).
LinuxProgramCheck checkLinuxProgram(std::string_view start, std::string_view ownStart,
                                    const std::function<bool(const std::string&)>& exists);

}  // namespace velquarin
