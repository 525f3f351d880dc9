#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace velquarin {

// One entry of an archive, as its header gives it.
struct ArchiveEntry {
  enum class Type { regularFile, directory, link, other };
  std::string path;  // as written in the archive
  Type type = Type::other;
  std::uint64_t size = 0;  // of a regular file's contents
};

// The most a picked archive may unpack to, all entries together: far more than a projector.
inline constexpr std::uint64_t kMostArchiveBytes = std::uint64_t{64} << 20;

// The entries of an archive, in their order.
struct ArchiveListing {
  enum class Status {
    listed,
    // More entries than are listed, or more than kMostArchiveBytes in them: the archive is no
    // projector's, and was read no further.
    truncated,
    unreadable,     // not an archive of a kind the platform reads, or damaged
    readerMissing,  // the platform has no archive reader installed
  };
  Status status = Status::unreadable;
  std::vector<ArchiveEntry> entries;
};

// How an extraction went.
enum class ArchiveExtraction {
  extracted,
  readerMissing,      // the archive reader is not installed
  entryChanged,       // the archive no longer reads as it was listed, or the entry is gone
  tooLarge,           // the entry unpacks to more than it may
  folderNotWritable,  // the destination's folder could not be made or written in
  diskFull,
  failed,  // any other failure of the system
};

// Archives read where the platform has a reader (Linux, where the projector comes as a tarball).
class ArchiveAccess {
 public:
  virtual ~ArchiveAccess() = default;

  // The entries of an archive; a reader may be loaded only now.
  virtual ArchiveListing listArchive(const std::string& path) = 0;
  // Writes the contents of the listing's entry `index`, which must still be a regular file at
  // `entryPath` of at most `mostBytes`, to `destination`: a program for the user (0755 where there
  // are modes) in folders of the user's own, written under a temporary name beside it, flushed to
  // disk and renamed over whatever was there. Nothing is left behind when it fails.
  virtual ArchiveExtraction extractArchiveEntry(const std::string& archive, std::size_t index,
                                                const std::string& entryPath,
                                                const std::string& destination,
                                                std::uint64_t mostBytes) = 0;
  // Removes what extractArchiveEntry wrote at `destination` once it proved to be no projector
  // here; false when nothing was removed.
  virtual bool removeExtractedFile(const std::string& destination) = 0;
};

}  // namespace velquarin
