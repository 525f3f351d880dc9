/*
 * Turns the end of a watched process into a yes or no (didStartFail) and into the sentence shown
 * to the user (describeFailedStart). Both read the same ProcessRun and agree on what is no
 * failure: a process still running, or one that exited with 0. For a process that did start and
 * then failed, its own last words on standard error are preferred; the exit code or signal is told
 * only when it wrote nothing but blanks.
 */
#include "projector/failed_start.hpp"

#include <array>
#include <cstdint>
#include <cstdio>

#include "platform/text_lines.hpp"

namespace velquarin {

bool didStartFail(const ProcessRun& run) {
  switch (run.end) {
    case ProcessRun::End::stillRunning:
      return false;
    case ProcessRun::End::exited:
      return run.status != 0;
    case ProcessRun::End::launchFailed:
    case ProcessRun::End::signalled:
      break;
  }
  return true;
}

// Walks back from the end one line at a time, with `end` just past the line looked at. For "erro\n
// \n" it tries the empty piece after the last break, then the two blanks, then returns "erro". The
// test end > 0 keeps end - 1 from wrapping round on empty text or after a leading line break.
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

namespace {

std::string statusText(std::uint32_t status, ExitStatusStyle style) {
  // With the windows style 3221225781 becomes "0xC0000135"; with the posix style it stays decimal.
  constexpr std::uint32_t kFirstNtStatus = 0x80000000U;
  if (style == ExitStatusStyle::windows && status >= kFirstNtStatus) {
    std::array<char, 16> hex{};
    (void)std::snprintf(hex.data(), hex.size(), "0x%08X", static_cast<unsigned>(status));
    return hex.data();
  }
  return std::to_string(status);
}

}  // namespace

std::optional<std::string> describeFailedStart(const ProcessRun& run, std::string_view name,
                                               ExitStatusStyle style) {
  switch (run.end) {
    case ProcessRun::End::launchFailed:
      return run.launchError;
    case ProcessRun::End::stillRunning:
      return std::nullopt;
    case ProcessRun::End::exited:
      if (run.status == 0) return std::nullopt;
      break;
    case ProcessRun::End::signalled:
      break;
  }
  if (std::optional<std::string> line = lastNonEmptyLine(run.standardError)) return line;
  const std::string program(name);
  if (run.end == ProcessRun::End::signalled) {
    return program + " foi encerrado pelo sinal " + std::to_string(run.status) + ".";
  }
  return program + " terminou com o código " + statusText(run.status, style) + ".";
}

}  // namespace velquarin
