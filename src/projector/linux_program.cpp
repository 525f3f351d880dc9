#include "projector/linux_program.hpp"

#include <optional>

#include "projector/elf_image.hpp"
#include "projector/file_signature.hpp"

namespace velquarin {

namespace {

std::string machineName(const ElfImage& image) {
  std::string name(elfMachineName(image.machine));
  if (name.empty()) return {};
  if (image.machine == kElfMachineX86 || image.machine == kElfMachineX86_64) return name;
  return name + (image.is64Bit ? " (64 bits)" : " (32 bits)");
}

LinuxProgramCheck checkElf(std::string_view start, std::string_view ownStart,
                           const std::function<bool(const std::string&)>& exists) {
  using Kind = LinuxProgramCheck::Kind;
  const std::optional<ElfImage> image = readElfImage(start);
  if (!image || !isStartableElfType(*image)) return {.kind = Kind::notAProgram};
  const std::optional<ElfImage> own = readElfImage(ownStart);
  // Without the launcher's own header there is nothing to compare with; the start will tell.
  if (!own) return {.kind = Kind::program};
  if (image->is64Bit == own->is64Bit && image->isLittleEndian == own->isLittleEndian &&
      image->machine == own->machine) {
    return {.kind = Kind::program};
  }
  if (image->machine == kElfMachineX86 && !image->is64Bit && own->machine == kElfMachineX86_64) {
    if (!image->interpreter || exists(*image->interpreter)) return {.kind = Kind::program};
    return {.kind = Kind::needs32BitSupport};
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
    case FileSignature::script:
      return {.kind = Kind::program};
    case FileSignature::windowsProgram:
      return {.kind = Kind::windowsProgram};
    case FileSignature::flashMovie:
      return {.kind = Kind::flashMovie};
    case FileSignature::zip:
      return {.kind = Kind::otherArchive};
    case FileSignature::gzip:
    case FileSignature::xz:
    case FileSignature::bzip2:
    case FileSignature::zstd:
    case FileSignature::tar:
      return {.kind = Kind::tarArchive};
    case FileSignature::unknown:
      break;
  }
  return {.kind = Kind::notAProgram};
}

}  // namespace velquarin
