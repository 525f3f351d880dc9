#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/platform_services.hpp"

// Questions to the file system that a file on the network may leave unanswered for a long time:
// an offline share holds GetFileAttributesW for twenty seconds or more before it fails. Each runs
// on a worker thread of its own; the caller waits for a file on a local disk as long as it takes,
// and for any other file (a share, a network drive, a device path) at most a limit, past which
// the worker is left to end by itself and the question counts as unanswered.
namespace velquarin::windows {

// About two seconds: long enough for a share that is up, short enough that a user who clicked a
// link still sees something happen.
inline constexpr std::chrono::milliseconds kNetworkFileLimit{2000};

enum class FilePlace { localDisk, elsewhere };

// Where the path leads. Elsewhere: a UNC path (\\server\share, \\?\UNC\…), any other path of
// the \\?\ and \\.\ namespaces but a drive's, and a drive Windows reports as remote or unknown.
// Asks the system about a drive letter, which may itself wait on the network: the worker asks.
FilePlace filePlace(const std::wstring& path);

// Runs `question` on a worker thread and waits for it as above (on this thread when none can be
// started). True when it ran to its end; false when it did not answer in time: it may still run,
// so it must own whatever it writes to.
bool askWithin(const std::wstring& path, std::function<void()> question,
               std::chrono::milliseconds limit);

// What is at the path; none when it did not answer in time.
std::optional<FileKind> fileKindWithin(const std::wstring& path,
                                       std::chrono::milliseconds limit = kNetworkFileLimit);

// The first `count` bytes of a regular file (all of it when shorter); none when it is not one,
// cannot be opened or read, or did not answer in time. Ask fileKindWithin first: opening a device
// can set it going.
std::optional<std::string> firstBytesWithin(const std::wstring& path, std::size_t count,
                                            std::chrono::milliseconds limit = kNetworkFileLimit);

}  // namespace velquarin::windows
