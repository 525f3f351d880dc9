#pragma once

#include <string_view>

namespace velquarin {

// What a file is by its first bytes, whatever its name says.
enum class FileSignature {
  unknown,
  elf,             // an ELF image: a Linux program or library
  script,          // "#!": a program run by the interpreter it names
  windowsProgram,  // "MZ": a DOS or Windows image
  flashMovie,      // "FWS", "CWS", "ZWS": a Flash movie, such as the game itself
  gzip,
  xz,
  bzip2,
  zstd,
  zip,
  tar,
};

// The file's kind from its start; a tar needs its first 262 bytes.
FileSignature identifyFile(std::string_view start);

bool isArchive(FileSignature signature);

// A compressed stream (that may hold a tar), or a tar itself.
bool mayHoldTar(FileSignature signature);

}  // namespace velquarin
