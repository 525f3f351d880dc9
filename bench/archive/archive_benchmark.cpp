// Listing a tarball bomb against listing a tarball that is plainly refused: a bomb is a tar of one
// 256 MiB file of zeros, compressed by gzip, xz, bzip2 and zstd to a few hundred kilobytes. The
// listing stops at the header that passes the 64 MiB bound, so a bomb should cost about what the
// plain refusal costs, whatever it would unpack to.
// With --verify it only checks that the plain tarball is listed and every bomb refused.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/archive_access.hpp"
#include "platform/linux/archive_reader.hpp"
#include "tar_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using velquarin::ArchiveListing;
using velquarin::ArchiveReader;

constexpr std::size_t kBombBytes = std::size_t{256} << 20;

// A tar of one file of `size` zeros (a hole in the file, so that making it costs no writing).
bool writeTar(const fs::path& path, const std::string& name, std::size_t size,
              const std::string& contents = {}) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string header =
      velquarin::testing::tarHeader({.name = name, .type = '0', .contents = {}, .linkTarget = {}},
                                    size) +
      contents;
  const std::size_t end = (512 + size + 511) / 512 * 512;
  const std::string last(1024, '\0');
  const bool written =
      ::write(fd, header.data(), header.size()) == static_cast<ssize_t>(header.size()) &&
      ::ftruncate(fd, static_cast<off_t>(end)) == 0 &&
      ::pwrite(fd, last.data(), last.size(), static_cast<off_t>(end)) ==
          static_cast<ssize_t>(last.size());
  return ::close(fd) == 0 && written;
}

// The compressor itself, without a shell or an environment; the compressed file beside it.
bool compress(const std::string& tool, const fs::path& file) {
  std::vector<std::string> words = {tool, "-1", "-k", "-q", "-f", file.string()};
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::array<char*, 1> noEnvironment = {nullptr};
  pid_t child = 0;
  if (::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), noEnvironment.data()) != 0) {
    return false;
  }
  int status = -1;
  return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Archive {
  std::string name;
  fs::path path;
  ArchiveListing::Status expected;
};

std::vector<Archive> makeArchives(const fs::path& folder) {
  std::vector<Archive> archives;
  const fs::path plain = folder / "readme.tar";
  if (!writeTar(plain, "readme.txt", 4, "leia") || !compress("gzip", plain)) return {};
  archives.push_back({"plain refusal (gzip, no flashplayer)", plain.string() + ".gz",
                      ArchiveListing::Status::listed});
  const fs::path bomb = folder / "bomb.tar";
  if (!writeTar(bomb, "flashplayer", kBombBytes)) return {};
  const std::vector<std::pair<std::string, std::string>> tools = {
      {"gzip", ".gz"}, {"xz", ".xz"}, {"bzip2", ".bz2"}, {"zstd", ".zst"}};
  for (const auto& [tool, suffix] : tools) {
    if (!compress(tool, bomb)) return {};
    archives.push_back({"bomb of 256 MiB (" + tool + ", " +
                            std::to_string(fs::file_size(bomb.string() + suffix) / 1024) + " KiB)",
                        bomb.string() + suffix, ArchiveListing::Status::truncated});
  }
  return archives;
}

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/velquarin-archive-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path folder = pattern;
  const std::vector<Archive> archives = makeArchives(folder);
  ArchiveReader reader;
  int status = archives.empty() ? 1 : 0;
  for (const Archive& archive : archives) {
    if (reader.listArchive(archive.path.string()).status != archive.expected) {
      std::cerr << archive.name << ": listed otherwise than expected\n";
      status = 1;
    }
  }
  if (status == 0 && argc > 1 && std::strcmp(argv[1], "--verify") == 0) {
    std::cout << "The plain tarball is listed and all " << archives.size() - 1
              << " bombs are refused.\n";
  } else if (status == 0) {
    for (const Archive& archive : archives) {
      benchmark::RegisterBenchmark(archive.name.c_str(), [&reader,
                                                          &archive](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(reader.listArchive(archive.path.string()));
      })->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return status;
}
