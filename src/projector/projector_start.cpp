#include "projector/projector_start.hpp"

namespace velquarin {

void startProjector(PlatformServices& platform, const ProjectorProfile& profile,
                    const std::optional<std::string>& projector, const std::string& target) {
  if (!projector) {
    platform.runAlert("Flash Player não encontrado",
                      "Instale ou localize o Adobe Flash Player Projector e tente abrir o jogo "
                      "novamente.");
    platform.terminate();
    return;
  }
  if (const std::optional<std::string> failure = profile.start(platform, *projector, target)) {
    platform.runAlert("Não foi possível abrir o Flash Player", *failure);
  }
  platform.terminate();
}

}  // namespace velquarin
