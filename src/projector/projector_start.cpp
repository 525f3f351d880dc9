#include "projector/projector_start.hpp"

#include <vector>

#include "projector/open_tool.hpp"

namespace velquarin {

void startProjector(PlatformServices& platform, const std::optional<std::string>& projector,
                    const std::string& target) {
  if (!projector) {
    platform.runAlert("Flash Player não encontrado",
                      "Instale ou localize o Adobe Flash Player Projector e tente abrir o jogo "
                      "novamente.");
    platform.terminate();
    return;
  }
  // "-n" gives a new projector even when one runs; the target stays one argument, as it came.
  const std::vector<std::string> arguments = {"-n", *projector, "--args", target};
  if (const std::optional<ProcessLaunchError> error =
          platform.launchProcess(std::string(kOpenTool), arguments)) {
    platform.runAlert("Não foi possível abrir o Flash Player", error->reason);
  }
  platform.terminate();
}

}  // namespace velquarin
