/*
 * Puts an already running process into a transient scope by sending the user's systemd manager one
 * D-Bus call. moveIntoScopeOfItsOwn first looks for signs of a manager in the environment and the
 * runtime directory, then loads libsystemd, connects, builds the StartTransientUnit message and
 * waits briefly for the reply. A step that fails makes the result false, and the process itself is
 * never touched here.
 */
#include "platform/linux/user_scope.hpp"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/linux/xdg_directories.hpp"

namespace velquarin {

namespace {

// libsystemd's sd-bus, as far as the call needs it (its ABI has been stable since 2014).
struct SdBusError {
  // Must keep the field order and types of libsystemd's own sd_bus_error, because sd_bus_call
  // writes straight into it.
  const char* name;
  const char* message;
  int needFree;
};
struct SdBus;
struct SdBusMessage;

class SdBusLibrary {
 public:
  SdBusLibrary() {
    // RTLD_LOCAL: nothing of it is seen by the user-interface module, should that come later.
    library_ = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library_ == nullptr) return;
    bind(busNew, "sd_bus_new");
    bind(setAddress, "sd_bus_set_address");
    bind(start, "sd_bus_start");
    bind(openUser, "sd_bus_open_user");
    bind(newMethodCall, "sd_bus_message_new_method_call");
    bind(setAutoStart, "sd_bus_message_set_auto_start");
    bind(append, "sd_bus_message_append");
    bind(call, "sd_bus_call");
    bind(messageUnref, "sd_bus_message_unref");
    bind(flushCloseUnref, "sd_bus_flush_close_unref");
    bind(errorFree, "sd_bus_error_free");
  }
  // Kept loaded until the process ends, as a library with threads or destructors of its own
  // wants.
  ~SdBusLibrary() = default;
  SdBusLibrary(const SdBusLibrary&) = delete;
  SdBusLibrary& operator=(const SdBusLibrary&) = delete;

  bool usable() const { return library_ != nullptr && complete_; }

  // These signatures are written by hand and dlsym returns untyped addresses, so the compiler
  // cannot notice one that differs from libsystemd's. They may be called only once usable() has
  // returned true, since a missing symbol leaves its pointer null.
  int (*busNew)(SdBus**) = nullptr;
  int (*setAddress)(SdBus*, const char*) = nullptr;
  int (*start)(SdBus*) = nullptr;
  int (*openUser)(SdBus**) = nullptr;
  int (*newMethodCall)(SdBus*, SdBusMessage**, const char*, const char*, const char*,
                       const char*) = nullptr;
  int (*setAutoStart)(SdBusMessage*, int) = nullptr;
  int (*append)(SdBusMessage*, const char*, ...) = nullptr;
  int (*call)(SdBus*, SdBusMessage*, std::uint64_t, SdBusError*, SdBusMessage**) = nullptr;
  SdBusMessage* (*messageUnref)(SdBusMessage*) = nullptr;
  SdBus* (*flushCloseUnref)(SdBus*) = nullptr;
  void (*errorFree)(SdBusError*) = nullptr;

 private:
  template <typename Function>
  void bind(Function& function, const char* name) {
    // POSIX guarantees that a function's address survives this conversion.
    function = reinterpret_cast<Function>(::dlsym(library_, name));
    // One missing symbol rules out the whole library, so callers test usable() once instead of
    // each pointer.
    if (function == nullptr) complete_ = false;
  }

  void* library_ = nullptr;
  bool complete_ = true;
};

bool isSocket(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

// A D-Bus address's value escapes every byte but a few.
std::string escapedForAddress(std::string_view path) {
  constexpr std::string_view kPlain = "-_/.\\*";
  constexpr std::string_view kHex = "0123456789abcdef";
  std::string escaped;
  for (const char c : path) {
    // Unsigned, so that a byte above 0x7F gives a table index from 0 to 15 in both halves. A
    // space, 0x20, splits into 2 and 0 and becomes "%20".
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= 'a' && byte <= 'z') || kPlain.find(c) != std::string_view::npos) {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[byte >> 4U];
      escaped += kHex[byte & 0x0FU];
    }
  }
  return escaped;
}

// The manager's own socket, else the session bus, which carries it by name; null for neither.
SdBus* connectToManager(const SdBusLibrary& sd, bool& throughSessionBus) {
  const std::string runtime = xdg::runtimeDirectory();
  SdBus* bus = nullptr;
  if (!runtime.empty() && isSocket(runtime + "/systemd/private")) {
    const std::string address = "unix:path=" + escapedForAddress(runtime + "/systemd/private");
    if (sd.busNew(&bus) >= 0 && sd.setAddress(bus, address.c_str()) >= 0 && sd.start(bus) >= 0) {
      throughSessionBus = false;
      return bus;
    }
    // A failed attempt may leave a bus object half set up. It is released here, and the null that
    // the call returns resets the pointer before the session bus is tried.
    if (bus != nullptr) bus = sd.flushCloseUnref(bus);
  }
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Either sign is enough to try, as libsystemd takes the address from the variable or, without
  // one, from the bus socket in the runtime directory.
  if ((session != nullptr && session[0] != '\0') ||
      (!runtime.empty() && isSocket(runtime + "/bus"))) {
    if (sd.openUser(&bus) >= 0) {
      throughSessionBus = true;
      return bus;
    }
  }
  return nullptr;
}

// Tests the same places as connectToManager, so a change to one belongs in the other. True is only
// a hint: a socket may exist and still refuse the connection.
bool mayHaveManager() {
  const std::string runtime = xdg::runtimeDirectory();
  const char* session = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  return (session != nullptr && session[0] != '\0') ||
         (!runtime.empty() &&
          (isSocket(runtime + "/systemd/private") || isSocket(runtime + "/bus")));
}

std::string fileName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// For "/opt/flash player-32" and process 42 the result is
// "app-velquarin-flash_player_32-42.scope". Dashes in the file name are replaced too, and a UTF-8
// letter outside ASCII becomes one underscore for each of its bytes.
std::string scopeNameFor(const std::string& program, pid_t pid) {
  std::string name;
  for (const char c : fileName(program)) {
    const bool kept = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      c == '_' || c == '.';
    name += kept ? c : '_';
  }
  // A path ending in a slash has an empty file name and gives "projector"; ".hidden" gives
  // "projector.hidden".
  if (name.empty() || name.front() == '.') name.insert(0, "projector");
  return "app-velquarin-" + name + "-" + std::to_string(pid) + ".scope";
}

bool moveIntoScopeOfItsOwn(pid_t pid, const std::string& program) {
  if (!mayHaveManager()) return false;
  const SdBusLibrary sd;
  if (!sd.usable()) return false;
  bool throughSessionBus = false;
  SdBus* bus = connectToManager(sd, throughSessionBus);
  if (bus == nullptr) return false;

  SdBusMessage* call = nullptr;
  bool made = false;
  if (sd.newMethodCall(bus, &call, "org.freedesktop.systemd1", "/org/freedesktop/systemd1",
                       "org.freedesktop.systemd1.Manager", "StartTransientUnit") >= 0 &&
      // A session bus without the manager must not try to start one.
      (!throughSessionBus || sd.setAutoStart(call, 0) >= 0)) {
    const std::string unit = scopeNameFor(program, pid);
    const std::string description = "Flash Player Projector, " + fileName(program) + " (Velquarin)";
    // The arguments must follow the signature exactly, since nothing checks variadic ones: unit
    // name, job mode, then 3 properties, each a name, a type and a value, and last an empty array
    // of auxiliary units. PIDs is itself an array, so its length 1 comes before the process
    // number. With "fail" the request is refused rather than replacing a conflicting job, and the
    // CollectMode lets systemd unload the scope even after a failure.
    const int appended =
        sd.append(call, "ssa(sv)a(sa(sv))", unit.c_str(), "fail", 3, "PIDs", "au", 1,
                  static_cast<std::uint32_t>(pid), "Description", "s", description.c_str(),
                  "CollectMode", "s", "inactive-or-failed", 0);
    SdBusError error{nullptr, nullptr, 0};
    SdBusMessage* reply = nullptr;
    constexpr std::uint64_t kMicroseconds = 1000000;  // the manager answers within milliseconds
    made = appended >= 0 && sd.call(bus, call, kMicroseconds, &error, &reply) >= 0;
    // Runs also when the call was skipped because appending failed; the error is then still all
    // null and holds nothing to free.
    sd.errorFree(&error);
    if (reply != nullptr) (void)sd.messageUnref(reply);
  }
  if (call != nullptr) (void)sd.messageUnref(call);
  (void)sd.flushCloseUnref(bus);
  return made;
}

}  // namespace velquarin
