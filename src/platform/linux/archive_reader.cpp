/*
 * Lists tar archives and extracts a single entry from one, through libarchive calls fetched at run
 * time into a table of function pointers. Both operations first ask functions() for that table,
 * which loads the library on the first call and remembers the result, then open the archive afresh
 * with OpenArchive and walk its headers in order. No position is kept between a listing and an
 * extraction, so an entry is named by its index and checked again by path and type once reached.
 * Extracted data goes to a temporary file that is renamed at the end.
 */
#include "platform/linux/archive_reader.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/posix/file_writes.hpp"
#include "platform/posix/private_folders.hpp"

namespace velquarin {

// The few libarchive calls the launcher makes, looked up in the loaded library; the header gives
// their types only.
struct ArchiveReader::Functions {
  // decltype does not evaluate its operand, so these types come from the header without the
  // program linking to libarchive.
  decltype(&archive_read_new) readNew = nullptr;
  decltype(&archive_read_support_filter_gzip) filterGzip = nullptr;
  decltype(&archive_read_support_filter_xz) filterXz = nullptr;
  decltype(&archive_read_support_filter_bzip2) filterBzip2 = nullptr;
  decltype(&archive_read_support_filter_zstd) filterZstd = nullptr;
  decltype(&archive_read_support_format_tar) formatTar = nullptr;
  decltype(&archive_read_open_filename) openFilename = nullptr;
  decltype(&archive_read_next_header) nextHeader = nullptr;
  decltype(&archive_filter_bytes) filterBytes = nullptr;
  decltype(&archive_read_data) readData = nullptr;
  decltype(&archive_read_free) readFree = nullptr;
  decltype(&archive_entry_pathname) entryPathname = nullptr;
  decltype(&archive_entry_filetype) entryFiletype = nullptr;
  decltype(&archive_entry_size) entrySize = nullptr;
  decltype(&archive_entry_hardlink) entryHardlink = nullptr;
};

namespace {

// Function is deduced from the field passed in, so the cast takes that field's type. Nothing
// checks that the name belongs to the field: the two must be kept in step by hand.
template <typename Function>
bool lookUp(void* library, const char* name, Function& function) {
  // POSIX guarantees that a function's address survives this conversion.
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// One archive open for reading, tar only, closed whatever happens.
class OpenArchive {
 public:
  OpenArchive(const ArchiveReader::Functions& f, const std::string& path)
      : f_(f), archive_(f.readNew()) {
    if (archive_ == nullptr) return;
    (void)f.filterGzip(archive_);
    (void)f.filterXz(archive_);
    (void)f.filterBzip2(archive_);
    (void)f.filterZstd(archive_);
    (void)f.formatTar(archive_);
    constexpr std::size_t kBlock = 65536;
    opened_ = f.openFilename(archive_, path.c_str(), kBlock) == ARCHIVE_OK;
  }
  ~OpenArchive() {
    if (archive_ != nullptr) (void)f_.readFree(archive_);
  }
  OpenArchive(const OpenArchive&) = delete;
  OpenArchive& operator=(const OpenArchive&) = delete;

  bool opened() const { return opened_; }
  archive* get() const { return archive_; }

 private:
  const ArchiveReader::Functions& f_;
  archive* archive_;
  bool opened_ = false;
};

// Hard and symbolic links both come out as link, so extractArchiveEntry, which takes regular files
// alone, refuses either. The hard link test has to come before the switch, which would return
// regularFile for one.
ArchiveEntry::Type typeOf(const ArchiveReader::Functions& f, archive_entry* entry) {
  // A hard link's header carries the regular-file type and the name of the file it repeats.
  if (f.entryHardlink(entry) != nullptr) return ArchiveEntry::Type::link;
  switch (f.entryFiletype(entry)) {
    case AE_IFREG:
      return ArchiveEntry::Type::regularFile;
    case AE_IFDIR:
      return ArchiveEntry::Type::directory;
    case AE_IFLNK:
      return ArchiveEntry::Type::link;
    default:
      return ArchiveEntry::Type::other;
  }
}

// Whether the archive stays within `mostBytes` unpacked with the entry whose header was just read:
// its size, those before it, and what was decompressed to reach it. Checked before the next
// header, whose reading decompresses the entry's contents to skip them: a bomb of a few hundred
// kilobytes is refused at its first header that passes the bound, not gigabytes later.
bool staysWithin(const ArchiveReader::Functions& f, archive* source, archive_entry* entry,
                 std::uint64_t& total, std::uint64_t mostBytes) {
  const la_int64_t size = f.entrySize(entry);
  const la_int64_t unpacked = f.filterBytes(source, 0);
  // total runs over the headers read so far. With a bound of 64 MiB, entries of 40 MiB and 30 MiB
  // pass at the first header and fail at the second, with 70 MiB. The callers stop at the first
  // false, so total is within the bound before each addition and cannot wrap.
  if (size > 0) total += static_cast<std::uint64_t>(size);
  return total <= mostBytes && (unpacked < 0 || static_cast<std::uint64_t>(unpacked) <= mostBytes);
}

// Why writing into the destination's folder failed, from the system's error.
ArchiveExtraction writeFailure(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return ArchiveExtraction::diskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOTDIR:
    case EEXIST:
      return ArchiveExtraction::folderNotWritable;
    default:
      return ArchiveExtraction::failed;
  }
}

// The entry's contents into the open file, bounded whatever its header said.
ArchiveExtraction copyData(const ArchiveReader::Functions& f, archive* source, int fd,
                           std::uint64_t mostBytes) {
  std::array<char, 65536> buffer{};
  std::uint64_t total = 0;
  for (;;) {
    const la_ssize_t got = f.readData(source, buffer.data(), buffer.size());
    // Any negative result ends the copy, warnings included; zero marks the end of the entry.
    if (got < 0) return ArchiveExtraction::entryChanged;
    if (got == 0) return ArchiveExtraction::extracted;
    total += static_cast<std::uint64_t>(got);
    // Checked before the write, so the file never grows past mostBytes. With 100000 allowed, a
    // first block of 65536 bytes is written and a second one, making 131072, is not.
    if (total > mostBytes) return ArchiveExtraction::tooLarge;
    if (!posix::writeAll(fd, std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      return writeFailure(errno);
    }
  }
}

}  // namespace

ArchiveReader::ArchiveReader(std::string library) : library_(std::move(library)) {}

// Defaulted here, where Functions is complete: the unique_ptr member needs the full type to delete
// it.
ArchiveReader::~ArchiveReader() = default;

const ArchiveReader::Functions* ArchiveReader::functions() {
  if (loaded_) return functions_.get();
  // Set before the attempt, so a failure is remembered as well: later calls return null without
  // trying to load the library again.
  loaded_ = true;
  // Kept loaded until the process ends, as the user-interface module is.
  void* library = ::dlopen(library_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  Functions found;
  const bool complete = lookUp(library, "archive_read_new", found.readNew) &&
                        lookUp(library, "archive_read_support_filter_gzip", found.filterGzip) &&
                        lookUp(library, "archive_read_support_filter_xz", found.filterXz) &&
                        lookUp(library, "archive_read_support_filter_bzip2", found.filterBzip2) &&
                        lookUp(library, "archive_read_support_filter_zstd", found.filterZstd) &&
                        lookUp(library, "archive_read_support_format_tar", found.formatTar) &&
                        lookUp(library, "archive_read_open_filename", found.openFilename) &&
                        lookUp(library, "archive_read_next_header", found.nextHeader) &&
                        lookUp(library, "archive_filter_bytes", found.filterBytes) &&
                        lookUp(library, "archive_read_data", found.readData) &&
                        lookUp(library, "archive_read_free", found.readFree) &&
                        lookUp(library, "archive_entry_pathname", found.entryPathname) &&
                        lookUp(library, "archive_entry_filetype", found.entryFiletype) &&
                        lookUp(library, "archive_entry_size", found.entrySize) &&
                        lookUp(library, "archive_entry_hardlink", found.entryHardlink);
  // Stored only when every lookup succeeded, so a caller that gets a non-null pointer can use each
  // field without testing it.
  if (complete) functions_ = std::make_unique<Functions>(found);
  return functions_.get();
}

ArchiveListing ArchiveReader::listArchive(const std::string& path) {
  const Functions* f = functions();
  if (f == nullptr) return {.status = ArchiveListing::Status::readerMissing, .entries = {}};
  const OpenArchive source(*f, path);
  ArchiveListing listing;
  if (!source.opened()) return listing;
  archive_entry* entry = nullptr;
  std::uint64_t total = 0;
  for (;;) {
    const int status = f->nextHeader(source.get(), &entry);
    if (status == ARCHIVE_EOF) break;
    // A warning (an odd header field) still gives the entry; a failure ends the listing.
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
      // Entries already collected are dropped here, unlike in a truncated listing, which keeps
      // those before the one that passed a limit.
      return {.status = ArchiveListing::Status::unreadable, .entries = {}};
    }
    // The count is tested once a further header was read: an archive of exactly 10000 entries
    // reaches ARCHIVE_EOF and is listed, one of 10001 is truncated.
    if (listing.entries.size() == kMostArchiveEntries ||
        !staysWithin(*f, source.get(), entry, total, kMostArchiveBytes)) {
      listing.status = ArchiveListing::Status::truncated;
      return listing;
    }
    // The entry and its strings belong to libarchive and last until the next header is read, so
    // the name is copied into the listing. A missing name becomes an empty path, a negative size
    // zero.
    const char* name = f->entryPathname(entry);
    const la_int64_t size = f->entrySize(entry);
    listing.entries.push_back({.path = name != nullptr ? name : "",
                               .type = typeOf(*f, entry),
                               .size = size > 0 ? static_cast<std::uint64_t>(size) : 0});
  }
  listing.status = ArchiveListing::Status::listed;
  return listing;
}

ArchiveExtraction ArchiveReader::extractArchiveEntry(const std::string& path, std::size_t index,
                                                     const std::string& entryPath,
                                                     const std::string& destination,
                                                     std::uint64_t mostBytes) {
  const Functions* f = functions();
  if (f == nullptr) return ArchiveExtraction::readerMissing;
  if (destination.empty() || destination.front() != '/') return ArchiveExtraction::failed;
  const OpenArchive source(*f, path);
  if (!source.opened()) return ArchiveExtraction::entryChanged;
  archive_entry* entry = nullptr;
  std::uint64_t total = 0;
  // An index of 2 reads three headers and checks the sizes of entries 0 and 1. The wanted entry is
  // left out of that sum because copyData bounds it by mostBytes. An archive that ends too early
  // gives ARCHIVE_EOF, and so entryChanged.
  for (std::size_t i = 0; i <= index; ++i) {
    const int status = f->nextHeader(source.get(), &entry);
    if (status != ARCHIVE_OK && status != ARCHIVE_WARN) return ArchiveExtraction::entryChanged;
    // The archive may have changed since it was listed.
    if (i < index && !staysWithin(*f, source.get(), entry, total, kMostArchiveBytes)) {
      return ArchiveExtraction::entryChanged;
    }
  }
  // The archive may have changed since it was listed.
  const char* name = f->entryPathname(entry);
  if (name == nullptr || entryPath != name ||
      typeOf(*f, entry) != ArchiveEntry::Type::regularFile) {
    return ArchiveExtraction::entryChanged;
  }
  const std::string folder = parentFolder(destination);
  if (!makePrivateFolders(folder)) {
    const ArchiveExtraction failure = writeFailure(errno);
    return failure == ArchiveExtraction::diskFull ? failure : ArchiveExtraction::folderNotWritable;
  }
  // mkostemp replaces the X characters in place. Staying in the destination's own folder keeps the
  // final rename within one file system, where it replaces the old file in one step.
  std::string temporary = destination + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return writeFailure(errno);
  ArchiveExtraction done = copyData(*f, source.get(), fd, mostBytes);
  // mkostemp creates the file for the user alone, hence the explicit mode. The flush comes before
  // the rename, so that after a crash the final name does not refer to unwritten contents.
  if (done == ArchiveExtraction::extracted && (::fchmod(fd, 0755) != 0 || ::fsync(fd) != 0)) {
    done = writeFailure(errno);
  }
  // close runs after a failure too, but its own error counts only when nothing failed earlier, so
  // the first reason is kept.
  if (::close(fd) != 0 && done == ArchiveExtraction::extracted) done = writeFailure(errno);
  if (done == ArchiveExtraction::extracted &&
      std::rename(temporary.c_str(), destination.c_str()) != 0) {
    done = writeFailure(errno);
  }
  // The temporary name still exists unless the rename succeeded, so one unlink serves the failures
  // above.
  if (done != ArchiveExtraction::extracted) {
    (void)::unlink(temporary.c_str());
    return done;
  }
  (void)posix::syncFolder(folder);
  return ArchiveExtraction::extracted;
}

bool ArchiveReader::removeExtractedFile(const std::string& destination) {
  return std::remove(destination.c_str()) == 0;
}

}  // namespace velquarin
