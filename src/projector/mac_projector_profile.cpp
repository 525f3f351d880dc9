#include <cctype>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "projector/open_tool.hpp"
#include "projector/path_components.hpp"
#include "projector/projector_profile.hpp"

namespace velquarin {

namespace {

// ASCII folding is enough: no other character lowercases to 'a' or 'p'.
bool isApplicationExtension(std::string_view extension) {
  constexpr std::string_view kApp = "app";
  if (extension.size() != kApp.size()) {
    return false;
  }
  for (std::size_t i = 0; i < kApp.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(extension[i])) != kApp[i]) {
      return false;
    }
  }
  return true;
}

bool isApplicationBundle(PlatformServices& platform, const std::string& path) {
  return isApplicationExtension(pathExtension(path)) && platform.fileExistsAtPath(path);
}

// Launch Services answers within a few seconds, even for a projector that it then refuses; a tool
// still running after this is taken to have started it.
constexpr std::chrono::seconds kOpenToolLimit{10};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The last line holding more than blanks, without its surrounding blanks.
std::optional<std::string> lastNonEmptyLine(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t lineStart = text.rfind('\n', end - 1);
    std::size_t begin = lineStart == std::string_view::npos ? 0 : lineStart + 1;
    std::size_t last = end;
    while (begin < last && isBlank(text[begin])) ++begin;
    while (last > begin && isBlank(text[last - 1])) --last;
    if (begin < last) return std::string(text.substr(begin, last - begin));
    if (lineStart == std::string_view::npos) break;
    end = lineStart;
  }
  return std::nullopt;
}

// The tool exits 0 once Launch Services has started the projector; otherwise its standard error
// says why, and that is what the user is shown. The tool is named as configured: that is the
// program that ran, and /usr/bin/open in a release build.
std::optional<std::string> startThroughOpenTool(PlatformServices& platform,
                                                const std::string& projector,
                                                const std::string& target) {
  // "-n" gives a new projector even when one runs; the target stays one argument, as it came.
  const std::vector<std::string> arguments = {"-n", projector, "--args", target};
  const std::string tool(kOpenTool);
  ProcessRun run = platform.runProcess(tool, arguments, kOpenToolLimit);
  switch (run.end) {
    case ProcessRun::End::launchFailed:
      return std::move(run.launchError);
    case ProcessRun::End::stillRunning:
      return std::nullopt;
    case ProcessRun::End::exited:
      if (run.status == 0) return std::nullopt;
      break;
    case ProcessRun::End::signalled:
      break;
  }
  if (std::optional<std::string> line = lastNonEmptyLine(run.standardError)) return line;
  if (run.end == ProcessRun::End::signalled) {
    return tool + " foi encerrado pelo sinal " + std::to_string(run.status) + ".";
  }
  return tool + " terminou com o código " + std::to_string(run.status) + ".";
}

}  // namespace

const ProjectorProfile kMacProjectorProfile = {
    .bundledProjector = "player/Flash Player.app",
    .systemProjectors = {"/Applications/Flash Player.app", "/Applications/Adobe Flash Player.app"},
    .pickerChoosesDirectories = true,
    .pickerFileType = "app",
    .isUsablePick = &isApplicationBundle,
    .start = &startThroughOpenTool,
};

}  // namespace velquarin
