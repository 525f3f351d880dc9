/*
 * Decides from a file's first bytes whether this Linux machine can start it. checkLinuxProgram
 * sorts by signature and hands ELF images to checkElf, which compares their header with the
 * launcher's own; the other signatures map straight to a kind. The caller supplies both byte
 * strings and the `exists` callback, which is asked only for the interpreter of a 32-bit x86
 * program on x86-64.
 */
#include "projector/linux_program.hpp"

#include <optional>

#include "projector/elf_image.hpp"
#include "projector/file_signature.hpp"

namespace velquarin {

namespace {

LinuxProgramCheck only(LinuxProgramCheck::Kind kind) {
  return {.kind = kind, .fileMachine = {}, .ownMachine = {}};
}

// A machine without a name gives an empty string, not a bare width, so that the message can leave
// the processor out.
std::string machineName(const ElfImage& image) {
  std::string name(elfMachineName(image.machine));
  // Names that say their width already ("ARM de 64 bits") are not told it twice.
  if (name.empty() || name.ends_with(" bits")) return name;
  return name + (image.is64Bit ? " (64 bits)" : " (32 bits)");
}

LinuxProgramCheck checkElf(std::string_view start, std::string_view ownStart,
                           const std::function<bool(const std::string&)>& exists) {
  using Kind = LinuxProgramCheck::Kind;
  const std::optional<ElfImage> image = readElfImage(start);
  if (!image || !isStartableElfType(*image)) return only(Kind::notAProgram);
  const std::optional<ElfImage> own = readElfImage(ownStart);
  // Without the launcher's own header there is nothing to compare with; the start will tell.
  if (!own) return only(Kind::program);
  if (image->is64Bit == own->is64Bit && image->isLittleEndian == own->isLittleEndian &&
      image->machine == own->machine) {
    return only(Kind::program);
  }
  // Reached only when the headers differ. Machine 3 in the 32-bit class against an own machine of
  // 62 is the one mismatch let through; the reverse, a 62 file under a launcher of 3, ends as
  // otherMachine.
  if (image->machine == kElfMachineX86 && !image->is64Bit && own->machine == kElfMachineX86_64) {
    if (!image->interpreter || exists(*image->interpreter)) return only(Kind::program);
    return only(Kind::needs32BitSupport);
  }
  return {.kind = Kind::otherMachine,
          .fileMachine = machineName(*image),
          .ownMachine = machineName(*own)};
}

}  // namespace

LinuxProgramCheck checkLinuxProgram(std::string_view start, std::string_view ownStart,
                                    const std::function<bool(const std::string&)>& exists) {
  using Kind = LinuxProgramCheck::Kind;
  const FileSignature signature = identifyFile(start);
  switch (signature) {
    case FileSignature::elf:
      return checkElf(start, ownStart, exists);
    // The interpreter named after "#!" is not looked up here, so a script counts as a program even
    // if that interpreter is absent.
    case FileSignature::script:
      return only(Kind::program);
    case FileSignature::windowsProgram:
      return only(Kind::windowsProgram);
    case FileSignature::flashMovie:
      return only(Kind::flashMovie);
    case FileSignature::zip:
      return only(Kind::otherArchive);
    case FileSignature::gzip:
    case FileSignature::xz:
    case FileSignature::bzip2:
    case FileSignature::zstd:
    case FileSignature::tar:
      return only(Kind::tarArchive);
    case FileSignature::unknown:
      break;
  }
  return only(Kind::notAProgram);
}

}  // namespace velquarin
