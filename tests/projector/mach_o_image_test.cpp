// The Mach-O header reader: which processors an application's executable has slices for.
#include "projector/mach_o_image.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "program_fixtures.hpp"

namespace velquarin {
namespace {

using ::velquarin::testing::machOFat;
using ::velquarin::testing::machOThin;

// The reader is given the leading bytes of a file, not a path, so every case is built in memory.
// Slices are expected in the order in which the fat table lists them.
TEST(MachOImage, ReadsTheSlicesOfThinAndFatImages) {
  struct Case {
    const char* what;
    std::string start;
    std::optional<std::vector<std::uint32_t>> cpus;  // none: not a Mach-O image
    bool fat;
  };
  // A class file and a fat image both open with the bytes CA FE BA BE. Read as a fat header, the
  // next four bytes would claim 0x34, that is 52, slices. The explicit length 8 keeps the zero
  // bytes, at which a plain C string would end.
  const std::string javaClass("\xca\xfe\xba\xbe\x00\x00\x00\x34", 8);  // Java 8's class file
  const std::string universal = machOFat({kMachOCpuX86_64, kMachOCpuArm64});
  // The ELF literal is split after \x7f because a hex escape takes in every hex digit that
  // follows, and the E would become part of it.
  const Case cases[] = {
      {"thin x86_64", machOThin(kMachOCpuX86_64), {{kMachOCpuX86_64}}, false},
      {"thin arm64", machOThin(kMachOCpuArm64), {{kMachOCpuArm64}}, false},
      {"thin i386", machOThin(kMachOCpuI386, false), {{kMachOCpuI386}}, false},
      {"thin ppc, big-endian",
       machOThin(kMachOCpuPowerPC, false, true),
       {{kMachOCpuPowerPC}},
       false},
      {"fat x86_64 and arm64", universal, {{kMachOCpuX86_64, kMachOCpuArm64}}, true},
      {"fat ppc and i386",
       machOFat({kMachOCpuPowerPC, kMachOCpuI386}),
       {{kMachOCpuPowerPC, kMachOCpuI386}},
       true},
      {"fat 64",
       machOFat({kMachOCpuArm64, kMachOCpuX86_64}, true),
       {{kMachOCpuArm64, kMachOCpuX86_64}},
       true},
      {"Java class file", javaClass, std::nullopt, false},
      {"fat with no slices", machOFat({}), std::nullopt, false},
      {"fat cut inside its table", universal.substr(0, universal.size() - 1), std::nullopt, false},
      {"thin cut inside its header", machOThin(kMachOCpuX86_64).substr(0, 20), std::nullopt, false},
      {"magic alone", machOThin(kMachOCpuX86_64).substr(0, 4), std::nullopt, false},
      {"empty", "", std::nullopt, false},
      {"ELF",
       "\x7f"
       "ELF\x02\x01\x01",
       std::nullopt, false},
      {"script", "#!/bin/sh\nexec true\n", std::nullopt, false},
  };
  for (const Case& c : cases) {
    const std::optional<MachOImage> image = readMachOImage(c.start);
    // This must stop the test on a mismatch, since c.cpus is dereferenced below once the image is
    // known to be there.
    ASSERT_EQ(image.has_value(), c.cpus.has_value()) << c.what;
    if (!image) continue;
    EXPECT_EQ(image->cpuTypes, *c.cpus) << c.what;
    EXPECT_EQ(image->fat, c.fat) << c.what;
  }
}

}  // namespace
}  // namespace velquarin
