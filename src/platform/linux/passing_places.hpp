#pragma once

#include <string>
#include <vector>

namespace velquarin {

// The user's downloads folder: XDG_DOWNLOAD_DIR of user-dirs.dirs in the configuration folder
// (a "$HOME/…" or an absolute value), else ~/Downloads; empty without a home folder.
std::string downloadsFolder(const std::string& configHome, const std::string& home);

// The folders whose files may soon be gone: downloads, and the temporary ones ($TMPDIR, /tmp,
// /var/tmp, /dev/shm) but those that hold the home folder (a live system's, a sandbox's), where
// every file of the user's lies.
std::vector<std::string> passingFolders(const std::string& downloads, const std::string& home);

// Whether the file lies in one of the folders (each and the file's path read with their links
// resolved), or on read-only media, or on a removable medium mounted where desktops mount them
// (/media, /run/media).
bool isInPassingPlace(const std::string& path, const std::vector<std::string>& folders);

}  // namespace velquarin
