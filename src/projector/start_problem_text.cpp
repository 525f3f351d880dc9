/*
 * Turns the platform's classified reason for a failed program start into a Portuguese sentence
 * that carries the program's name. It looks nothing up and keeps no state: the answer depends on
 * the two arguments alone, and an empty optional leaves it to the caller to find other words.
 */
#include "projector/start_problem_text.hpp"

namespace velquarin {

std::optional<std::string> describeStartProblem(ProcessRun::StartProblem problem,
                                                std::string_view name) {
  // The sentences are joined with +, which takes a literal and a std::string; before C++26 it
  // takes no string_view.
  const std::string program(name);
  using Problem = ProcessRun::StartProblem;
  // Without a default label, a compiler that checks switches over enums can point out a newly
  // added problem that has no sentence here.
  switch (problem) {
    case Problem::unknown:
      return std::nullopt;
    case Problem::programMissing:
      return "O arquivo " + program + " não foi encontrado.";
    case Problem::interpreterMissing:
      return "O sistema não encontrou o carregador de que " + program +
             " precisa para rodar. Ele pode ser um programa de 32 bits, sem o suporte a 32 bits "
             "instalado, ou de outro sistema.";
    case Problem::notAProgram:
      return program + " não é um programa que este computador possa executar.";
    case Problem::accessDenied:
      return "O sistema não permitiu executar " + program +
             ". O arquivo pode estar sem permissão de execução, ou numa pasta que não permite "
             "programas.";
    case Problem::badLibrary:
      return program +
             " precisa de uma biblioteca que está danificada ou é de outro tipo de "
             "computador.";
    case Problem::fileBusy:
      return program +
             " ainda está sendo gravado por outro programa. Espere a cópia terminar e "
             "tente de novo.";
    case Problem::outOfMemory:
      return "Não há memória livre para abrir " + program +
             ". Feche outros programas e tente de novo.";
    case Problem::elevationRequired:
      return program +
             " pede permissão de administrador, e o Inicializador não abre programas como "
             "administrador. Use uma cópia do Flash Player Projector que não peça essa permissão.";
  }
  // Each case above returns, so only a value outside them gets here; it is answered like unknown.
  return std::nullopt;
}

}  // namespace velquarin
