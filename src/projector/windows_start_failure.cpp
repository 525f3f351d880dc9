/*
 * Turns the outcome of a failed start into one sentence for the user, trying the most specific
 * source first. A launch that failed is explained by its start problem, an exit by its NTSTATUS
 * code, and what neither covers goes to the shared describeFailedStart.
 */
#include "projector/windows_start_failure.hpp"

#include <cstdint>

#include "projector/failed_start.hpp"
#include "projector/start_problem_text.hpp"

namespace velquarin {

namespace {

// The codes are compared as unsigned: 0xC0000135 held in a signed 32-bit integer would print as
// -1073741515. An ordinary exit code such as 1 gives none, which leaves the wording to the caller.
std::optional<std::string> describeNtStatus(std::uint32_t status, const std::string& program) {
  switch (status) {
    case 0xC0000135U:
      return program +
             " não pôde começar: falta um arquivo DLL de que ele precisa (0xC0000135). "
             "Reinstale o Flash Player Projector ou escolha outra cópia.";
    case 0xC000007BU:
      return program +
             " não pôde começar: ele, ou uma DLL de que precisa, foi feito para outro "
             "tipo de processador (0xC000007B).";
    case 0xC0000142U:
      return program +
             " não pôde começar: uma DLL de que ele precisa falhou ao iniciar "
             "(0xC0000142). Reinicie o computador e tente de novo.";
    case 0xC0000005U:
      return program +
             " parou por um erro de acesso à memória (0xC0000005). Tente de novo ou "
             "escolha outra cópia do Flash Player Projector.";
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> describeWindowsFailedStart(const ProcessRun& run,
                                                      std::string_view name) {
  const std::string program(name);
  if (run.end == ProcessRun::End::launchFailed) {
    // Without a sentence for the problem, the launch error is shown as it stands.
    return describeStartProblem(run.startProblem, name).value_or(run.launchError);
  }
  if (run.end == ProcessRun::End::exited) {
    if (std::optional<std::string> sentence = describeNtStatus(run.status, program)) {
      return sentence;
    }
  }
  return describeFailedStart(run, name, ExitStatusStyle::windows);
}

}  // namespace velquarin
