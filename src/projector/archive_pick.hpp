#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/platform_services.hpp"

namespace velquarin {

// Whether an archive holds one projector that may be extracted, and which entry it is.
struct ArchiveProjector {
  enum class Finding {
    found,
    none,        // no regular file of that name
    several,     // more than one
    notAFile,    // an entry of that name is a link, a device or the like
    tooLarge,    // more than kMostArchiveBytes unpacked, or too many entries
    unsafePath,  // an entry's path holds ".." or starts with "/"
    unreadable,  // not a tar, or damaged
    readerMissing,
  };
  Finding finding = Finding::none;
  std::size_t index = 0;  // when found
  std::string_view path;  // when found: the entry's path, within the listing
};

// Finds the one regular file named `name` (at any depth) in the listing.
ArchiveProjector findProjectorInArchive(const ArchiveListing& listing, std::string_view name);

}  // namespace velquarin
