#pragma once

#include <sys/types.h>

#include <string>

namespace velquarin {

// Moves a process just started into a transient scope unit of its own under the user's systemd
// manager, as a desktop's own launcher does: started through the desktop portal, the launcher
// and its child sit in the portal service's cgroup, and would end with that service. Where no
// user manager runs ($XDG_RUNTIME_DIR/systemd/private, or org.freedesktop.systemd1 on the session
// bus), does nothing; libsystemd is loaded only where one may run. True when the scope was made.
bool moveIntoScopeOfItsOwn(pid_t pid, const std::string& program);

// The scope's name for a program and its process: app-velquarin-<name>-<pid>.scope, the name
// cut down to the characters a unit name keeps as they are.
std::string scopeNameFor(const std::string& program, pid_t pid);

}  // namespace velquarin
