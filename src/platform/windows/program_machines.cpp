/*
 * Builds the list of machines whose programs this Windows can run. The overload without arguments
 * looks up optional KERNEL32 calls at run time, wraps those it finds in a MachineAnswers and hands
 * it to the other overload, which works from those answers alone. The native and own machines come
 * first, then the candidates in fixed order, without duplicates.
 */
#include "platform/windows/program_machines.hpp"

#include <windows.h>

#include <algorithm>

namespace velquarin::windows {

namespace {

constexpr std::uint16_t kI386 = IMAGE_FILE_MACHINE_I386;
constexpr std::uint16_t kAmd64 = IMAGE_FILE_MACHINE_AMD64;
constexpr std::uint16_t kArm64 = 0xAA64;  // IMAGE_FILE_MACHINE_ARM64, newer than some headers

#if defined(_M_IX86) || defined(__i386__)
constexpr std::uint16_t kOwnMachine = kI386;
#elif defined(_M_X64) || defined(__x86_64__)
constexpr std::uint16_t kOwnMachine = kAmd64;
#elif defined(_M_ARM64) || defined(__aarch64__)
constexpr std::uint16_t kOwnMachine = kArm64;
#else
#error "a Windows processor the launcher is not built for"
#endif

// Neither of the newer calls: x86 programs run through WOW64 on x64 and ARM64 Windows.
bool runsWithoutAsking(std::uint16_t native, std::uint16_t machine) {
  // False for the native machine itself, which the caller has already added.
  return machine == kI386 && (native == kAmd64 || native == kArm64);
}

// Null when the function is missing, so each caller tests the result before calling through it.
template <typename Function>
Function kernelFunction(const char* name) {
  // KERNEL32 is in every process; a function it lacks belongs to a newer Windows.
  FARPROC address = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name);
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

std::uint16_t nativeMachine() {
  using IsWow64Process2Function = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
  if (const auto isWow64Process2 = kernelFunction<IsWow64Process2Function>("IsWow64Process2")) {
    USHORT process = 0;
    USHORT native = 0;
    // A failed call goes on to the older query below.
    if (isWow64Process2(GetCurrentProcess(), &process, &native) != 0) return native;
  }
  SYSTEM_INFO system{};
  GetNativeSystemInfo(&system);
  switch (system.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL:
      return kI386;
    case PROCESSOR_ARCHITECTURE_AMD64:
      return kAmd64;
    default:
      // Zero stands for unknown; add() skips it, and the list then starts with the launcher's own
      // machine.
      return 0;
  }
}

}  // namespace

std::vector<std::uint16_t> runnableMachines(const MachineAnswers& answers,
                                            std::uint16_t ownMachine) {
  std::vector<std::uint16_t> machines;
  const auto add = [&machines](std::uint16_t machine) {
    if (machine != 0 && std::find(machines.begin(), machines.end(), machine) == machines.end()) {
      machines.push_back(machine);
    }
  };
  add(answers.nativeMachine);
  add(ownMachine);
  for (const std::uint16_t machine : {kI386, kAmd64, kArm64}) {
    std::optional<bool> runs;
    // An empty answer means the call is missing or failed, and passes the question on; a definite
    // false is final.
    if (answers.runsUserMode) runs = answers.runsUserMode(machine);
    if (!runs && answers.runsAsWowGuest) runs = answers.runsAsWowGuest(machine);
    // For an x86 launcher on ARM64 with neither call there, the list starts as ARM64, I386; the
    // loop drops the second I386, refuses AMD64 and ends with those two.
    if (runs.value_or(runsWithoutAsking(answers.nativeMachine, machine))) add(machine);
  }
  return machines;
}

std::vector<std::uint16_t> runnableMachines() {
  // MACHINE_ATTRIBUTES, a 32-bit set of flags that only newer SDKs declare; UserEnabled is 1.
  using GetMachineTypeAttributesFunction = HRESULT(WINAPI*)(USHORT, DWORD*);
  constexpr DWORD kUserEnabled = 0x1;
  using IsWow64GuestMachineSupportedFunction = HRESULT(WINAPI*)(USHORT, BOOL*);
  MachineAnswers answers;
  answers.nativeMachine = nativeMachine();
  if (const auto attributesOf =
          kernelFunction<GetMachineTypeAttributesFunction>("GetMachineTypeAttributes")) {
    // Captured by value: the pointer's scope ends with this if, while the function is called
    // later, from the other overload.
    answers.runsUserMode = [attributesOf](std::uint16_t machine) -> std::optional<bool> {
      DWORD attributes = 0;
      if (FAILED(attributesOf(machine, &attributes))) return std::nullopt;
      return (attributes & kUserEnabled) != 0;
    };
  }
  if (const auto guestSupported =
          kernelFunction<IsWow64GuestMachineSupportedFunction>("IsWow64GuestMachineSupported")) {
    answers.runsAsWowGuest = [guestSupported](std::uint16_t machine) -> std::optional<bool> {
      BOOL supported = FALSE;
      if (FAILED(guestSupported(machine, &supported))) return std::nullopt;
      return supported != FALSE;
    };
  }
  return runnableMachines(answers, kOwnMachine);
}

}  // namespace velquarin::windows
