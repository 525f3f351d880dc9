#pragma once

#include <optional>
#include <string>

#include "platform/platform_services.hpp"

namespace velquarin::appkit {

// The page in the user's browser, through the workspace; false when it would not open it.
bool openWebPage(const std::string& url);

// CommonCrypto's SHA-256 of the file; none where the system has no CommonCrypto (GNUstep).
std::optional<std::string> fileSha256(const std::string& path);

// Where the build has no download for macOS: nothing to fetch it with.
DownloadResult downloadFile(const DownloadRequest& request);

}  // namespace velquarin::appkit
