/*
 * Checks how the projector is chosen from an archive's listing alone, without opening a real
 * archive. A table pairs hand-built listings with the finding expected for the name flashplayer,
 * and one loop runs findProjectorInArchive over them. Listings that failed to be read are cases
 * too, and each failing status must come back as a finding of its own kind.
 */
#include "projector/archive_pick.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velquarin {
namespace {

using Type = ArchiveEntry::Type;
using Finding = ArchiveProjector::Finding;

ArchiveListing listed(std::vector<ArchiveEntry> entries) {
  return {.status = ArchiveListing::Status::listed, .entries = std::move(entries)};
}

TEST(ArchivePick, FindsTheOneRegularFlashplayerAtAnyDepth) {
  struct Case {
    const char* what;
    ArchiveListing listing;
    Finding finding;
    // Position within the listing's entries. It is compared only for Finding::found, so the 0 in
    // the other cases means nothing.
    std::size_t index;
  };
  const ArchiveEntry readme{.path = "readme.txt", .type = Type::regularFile, .size = 10};
  // The size matters just for the bound. One case passes with exactly kMostArchiveBytes, another
  // fails with that plus a 1-byte second file, so the sum of the entries counts and not the
  // largest one.
  const auto file = [](std::string path, std::uint64_t size = 1000) {
    return ArchiveEntry{.path = std::move(path), .type = Type::regularFile, .size = size};
  };
  // Some findings outrank a good file. A link of the same name gives notAFile even beside a
  // regular flashplayer, and an absolute path anywhere gives unsafePath. A directory of that name
  // is simply passed over.
  const Case cases[] = {
      {"the download's layout",
       listed({{.path = "LGPL/", .type = Type::directory, .size = 0}, readme, file("flashplayer")}),
       Finding::found, 2},
      {"deeper, with ./", listed({file("./flash_player/bin/flashplayer")}), Finding::found, 0},
      {"a folder of that name is no file",
       listed({{.path = "flashplayer/", .type = Type::directory, .size = 0},
               file("flashplayer/flashplayer")}),
       Finding::found, 1},
      {"none", listed({readme, file("flashplayer.txt")}), Finding::none, 0},
      {"empty", listed({}), Finding::none, 0},
      {"two", listed({file("a/flashplayer"), file("b/flashplayer")}), Finding::several, 0},
      {"a symbolic link", listed({{.path = "flashplayer", .type = Type::link, .size = 0}}),
       Finding::notAFile, 0},
      {"a device", listed({{.path = "flashplayer", .type = Type::other, .size = 0}}),
       Finding::notAFile, 0},
      {"a link beside a file",
       listed({file("flashplayer"), {.path = "x/flashplayer", .type = Type::link, .size = 0}}),
       Finding::notAFile, 0},
      {"a parent folder", listed({file("../flashplayer")}), Finding::unsafePath, 0},
      {"a parent folder inside", listed({file("a/../../flashplayer")}), Finding::unsafePath, 0},
      {"an unsafe path elsewhere", listed({file("flashplayer"), file("/etc/x")}),
       Finding::unsafePath, 0},
      {"just over the bound together",
       listed({file("flashplayer", kMostArchiveBytes), file("pad", 1)}), Finding::tooLarge, 0},
      {"at the bound", listed({file("flashplayer", kMostArchiveBytes)}), Finding::found, 0},
      {"truncated",
       {.status = ArchiveListing::Status::truncated, .entries = {}},
       Finding::tooLarge,
       0},
      {"unreadable",
       {.status = ArchiveListing::Status::unreadable, .entries = {}},
       Finding::unreadable,
       0},
      {"no reader",
       {.status = ArchiveListing::Status::readerMissing, .entries = {}},
       Finding::readerMissing,
       0},
  };
  for (const Case& c : cases) {
    const ArchiveProjector found = findProjectorInArchive(c.listing, "flashplayer");
    EXPECT_EQ(found.finding, c.finding) << c.what;
    if (c.finding == Finding::found) {
      EXPECT_EQ(found.index, c.index) << c.what;
      // The path comes back as listed, so a leading ./ is kept.
      EXPECT_EQ(found.path, c.listing.entries[c.index].path) << c.what;
    }
  }
}

}  // namespace
}  // namespace velquarin
