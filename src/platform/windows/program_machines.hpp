#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Which processors' programs this Windows runs, as Windows itself says: its own, and those it
// emulates (x86 on x64 and ARM64, x64 on Windows 11 on ARM64).
namespace velquarin::windows {

// Windows' answers; an empty function is a call this Windows does not have.
struct MachineAnswers {
  // The machine Windows itself runs on (IsWow64Process2, Windows 10 1511 and later; before it
  // GetNativeSystemInfo, which only x86 and x64 Windows had then).
  std::uint16_t nativeMachine = 0;
  // GetMachineTypeAttributes (Windows 11): whether user-mode programs of the machine run.
  std::function<std::optional<bool>(std::uint16_t)> runsUserMode;
  // IsWow64GuestMachineSupported (Windows 10 1709 and later): whether WOW64 runs the machine.
  std::function<std::optional<bool>(std::uint16_t)> runsAsWowGuest;
};

// From the answers: the native machine and `ownMachine` (whatever runs the asker runs) first, then
// each of i386, AMD64 and ARM64 that the newest call there is says runs. Where neither call is
// there, Windows 10 before 1709: x86 on x64 and on ARM64, nothing else.
std::vector<std::uint16_t> runnableMachines(const MachineAnswers& answers,
                                            std::uint16_t ownMachine);

// Asks this Windows.
std::vector<std::uint16_t> runnableMachines();

}  // namespace velquarin::windows
