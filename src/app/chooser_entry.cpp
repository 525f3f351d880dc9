#include "app/chooser_entry.hpp"

#include "projector/path_components.hpp"

namespace velquarin {

int runChooserEntry(PlatformServices& platform, const ChooserEntry& entry) {
  const std::string launcherBundle =
      appendPathComponent(deleteLastPathComponent(platform.bundlePath()), entry.launcherBundle);
  const std::string launcher = entry.executableOf(launcherBundle);
  // Started where it lies on the disk image, or moved out alone, it has no launcher beside it:
  // App Translocation runs a downloaded bundle from a random folder that holds it alone.
  if (launcher.empty() || platform.fileKindAtPath(launcher) != FileKind::executableFile) {
    platform.runAlert("O Inicializador Velquarin não foi encontrado.",
                      "Este aplicativo só funciona dentro da pasta Velquarin, junto com a pasta "
                      "Launcher. Arraste a pasta Velquarin inteira da imagem de disco para "
                      "Aplicativos e abra-o de lá.");
    return 1;
  }
  (void)entry.replaceProcess(launcher, {launcher, "--choose-projector"});
  platform.runAlert("O Inicializador Velquarin não pôde ser aberto.",
                    "Baixe-o de novo e, da imagem de disco, arraste a pasta Launcher para dentro "
                    "da pasta Velquarin em Aplicativos.");
  return 1;
}

}  // namespace velquarin
