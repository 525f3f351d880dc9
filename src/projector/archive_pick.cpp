/*
 * Decides from an archive's listing alone whether one entry may be extracted as the projector. The
 * listing's status is settled first, then one pass goes over the entries. An unsafe path or too
 * large a total ends the pass at once, whatever was found before, while matches are only noted and
 * weighed after it.
 */
#include "projector/archive_pick.hpp"

namespace velquarin {

namespace {

// Whole components are compared: "a/../b" is unsafe, "a..b/c" is not.
bool isUnsafe(std::string_view path) {
  if (path.starts_with('/')) return true;
  while (!path.empty()) {
    const std::size_t end = path.find('/');
    if (path.substr(0, end) == "..") return true;
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return false;
}

// Trailing slashes go first, or "a/b/" would give an empty name instead of "b".
std::string_view lastComponent(std::string_view path) {
  while (path.ends_with('/')) path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

ArchiveProjector only(ArchiveProjector::Finding finding) {
  return {.finding = finding, .index = 0, .path = {}};
}

}  // namespace

ArchiveProjector findProjectorInArchive(const ArchiveListing& listing, std::string_view name) {
  using Finding = ArchiveProjector::Finding;
  switch (listing.status) {
    case ArchiveListing::Status::listed:
      break;
    case ArchiveListing::Status::truncated:
      return only(Finding::tooLarge);
    case ArchiveListing::Status::unreadable:
      return only(Finding::unreadable);
    case ArchiveListing::Status::readerMissing:
      return only(Finding::readerMissing);
  }
  ArchiveProjector result = only(Finding::none);
  std::uint64_t total = 0;
  bool several = false;
  bool notAFile = false;
  for (std::size_t i = 0; i < listing.entries.size(); ++i) {
    const ArchiveEntry& entry = listing.entries[i];
    if (isUnsafe(entry.path)) return only(Finding::unsafePath);
    if (entry.type == ArchiveEntry::Type::regularFile) {
      // Every regular file counts, not just the match; a total of exactly the limit still passes.
      total += entry.size;
      if (total > kMostArchiveBytes) return only(Finding::tooLarge);
    }
    if (lastComponent(entry.path) != name || entry.type == ArchiveEntry::Type::directory) continue;
    if (entry.type != ArchiveEntry::Type::regularFile) {
      notAFile = true;
    } else if (result.finding == Finding::found) {
      several = true;
    } else {
      result = {.finding = Finding::found, .index = i, .path = entry.path};
    }
  }
  // A link of that name outweighs regular files: one link and one file give notAFile, two files
  // alone give several.
  if (notAFile) return only(Finding::notAFile);
  if (several) return only(Finding::several);
  return result;
}

}  // namespace velquarin
