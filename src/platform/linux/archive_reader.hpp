#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/archive_access.hpp"

namespace velquarin {

// Tar archives, plain or compressed with gzip, xz, bzip2 or zstd, read with libarchive, which is
// loaded (by its soname) only when one is picked: a launcher that never sees an archive never
// maps it, and one without it installed still launches.
class ArchiveReader final : public ArchiveAccess {
 public:
  // The soname to load; another one for the tests of a missing library.
  explicit ArchiveReader(std::string library = "libarchive.so.13");
  ~ArchiveReader() override;
  ArchiveReader(const ArchiveReader&) = delete;
  ArchiveReader& operator=(const ArchiveReader&) = delete;

  // At most kMostArchiveEntries entries, of at most kMostArchiveBytes together; the listing is
  // truncated, and reading stops, at the first entry past either.
  ArchiveListing listArchive(const std::string& path) override;
  ArchiveExtraction extractArchiveEntry(const std::string& path, std::size_t index,
                                        const std::string& entryPath,
                                        const std::string& destination,
                                        std::uint64_t mostBytes) override;
  bool removeExtractedFile(const std::string& destination) override;

  static constexpr std::size_t kMostArchiveEntries = 10000;

  // The library's calls, once loaded.
  struct Functions;

 private:
  const Functions* functions();

  std::string library_;
  bool loaded_ = false;
  std::unique_ptr<Functions> functions_;
};

}  // namespace velquarin
