/*
 * Tells a file's kind by comparing its first bytes with known signatures; the first match wins,
 * and no match gives unknown. The two predicates sort the kinds into groups, isArchive being
 * mayHoldTar plus zip.
 */
#include "projector/file_signature.hpp"

namespace velquarin {

namespace {

// "ustar" at offset 257 of the first header: POSIX ("ustar\0") and GNU ("ustar  ") alike.
constexpr std::size_t kTarMagicOffset = 257;

}  // namespace

FileSignature identifyFile(std::string_view start) {
  using namespace std::string_view_literals;
  // The literal is split because a hex escape takes in every hex digit after it, and "E" is one.
  if (start.starts_with("\x7f"
                        "ELF"sv)) {
    return FileSignature::elf;
  }
  if (start.starts_with("#!"sv)) return FileSignature::script;
  if (start.starts_with("MZ"sv)) return FileSignature::windowsProgram;
  if (start.starts_with("FWS"sv) || start.starts_with("CWS"sv) || start.starts_with("ZWS"sv)) {
    return FileSignature::flashMovie;
  }
  if (start.starts_with("\x1f\x8b"sv)) return FileSignature::gzip;
  // Split for the same reason, before the "7"; the sv suffix keeps the final NUL in the compared
  // length.
  if (start.starts_with("\xfd"
                        "7zXZ\0"sv)) {
    return FileSignature::xz;
  }
  if (start.starts_with("BZh"sv)) return FileSignature::bzip2;
  if (start.starts_with("\x28\xb5\x2f\xfd"sv)) return FileSignature::zstd;
  // An empty zip starts with the second form, having no file entries.
  if (start.starts_with("PK\x03\x04"sv) || start.starts_with("PK\x05\x06"sv) ||
      start.starts_with("PK\x07\x08"sv)) {
    return FileSignature::zip;
  }
  // The length test comes first because substr throws when its offset lies past the end.
  if (start.size() >= kTarMagicOffset + 5 && start.substr(kTarMagicOffset, 5) == "ustar"sv) {
    return FileSignature::tar;
  }
  return FileSignature::unknown;
}

bool isArchive(FileSignature signature) {
  return mayHoldTar(signature) || signature == FileSignature::zip;
}

bool mayHoldTar(FileSignature signature) {
  switch (signature) {
    case FileSignature::gzip:
    case FileSignature::xz:
    case FileSignature::bzip2:
    case FileSignature::zstd:
    case FileSignature::tar:
      return true;
    default:
      return false;
  }
}

}  // namespace velquarin
