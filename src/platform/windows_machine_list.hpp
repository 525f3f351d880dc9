#pragma once

#include <cstdint>
#include <vector>

namespace velquarin {

// What a system that runs Windows programs tells of its processors.
class WindowsMachineList {
 public:
  virtual ~WindowsMachineList() = default;

  // The processors whose Windows programs this system runs, as the machine numbers of PE headers
  // (0x014c i386, 0x8664 AMD64, 0xaa64 ARM64): the system's own and those it emulates.
  virtual std::vector<std::uint16_t> windowsProgramMachines() = 0;
};

}  // namespace velquarin
