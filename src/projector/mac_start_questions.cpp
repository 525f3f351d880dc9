/*
 * Decides whether a projector may start straight away or needs a word with the user first, and
 * explains a damaged one after a failed start. askBeforeMacStart runs before the open tool and
 * shows at most one of two boxes, for Rosetta or for Gatekeeper. describeDamagedProjector reads
 * the same quarantine mark and verdict, but only builds text and shows nothing.
 */
#include "projector/mac_start_questions.hpp"

#include <cstddef>

#include "projector/mac_bundle.hpp"

namespace velquarin {

namespace {

// Position of the go-on button in both boxes; it must stay first in each button list.
constexpr std::size_t kGoOn = 0;

// Nothing is installed from here: going on only lets the start proceed.
StartAnswer askForRosetta(PlatformServices& platform) {
  constexpr std::size_t kCancel = 1;
  const AlertRequest box{
      .messageText = "Este Flash Player precisa do Rosetta",
      .informativeText =
          "Ele foi feito para Macs com processador Intel, e este Mac precisa do Rosetta, da "
          "Apple, para abri-lo. Clique em Instalar o Rosetta e aceite a instalação que o macOS "
          "oferece. Depois que ele estiver instalado, clique no link do jogo de novo.",
      .buttons = {"Instalar o Rosetta", "Cancelar"},
      .defaultButton = kGoOn,
      .cancelButton = kCancel,
  };
  // Starting it is what makes macOS offer its own installer.
  return platform.runAlertWithButtons(box) == kGoOn ? StartAnswer::startLeavingTheRestToTheSystem
                                                    : StartAnswer::stop;
}

// macOS 13 renamed the settings; 15 ended the Finder's right-click → Abrir way past.
std::string gatekeeperSteps(MacVersion version) {
  // A major version of 0 fails both tests and gets the newest wording. So 12 gives the old
  // settings name plus the right-click way, 14 the new name plus the right-click way, and 15 or 0
  // the new name alone.
  const bool before13 = version.major > 0 && version.major < 13;
  const bool rightClickWorks = version.major > 0 && version.major < 15;
  std::string steps =
      before13 ? "Abra Preferências do Sistema → Segurança e Privacidade → Geral e clique em "
                 "Abrir Mesmo Assim."
               : "Abra Ajustes do Sistema → Privacidade e Segurança, vá até Segurança e clique "
                 "em Abrir Mesmo Assim (o macOS pede a senha de administrador).";
  if (rightClickWorks) {
    steps += " Ou, no Finder, clique no Flash Player com o botão direito e escolha Abrir.";
  }
  return steps;
}

StartAnswer askAboutGatekeeper(PlatformServices& platform, MacSystem& mac) {
  constexpr std::size_t kCancel = 1;
  const MacVersion version = mac.version();
  // The same test as in gatekeeperSteps; change both together, or the button and the steps will
  // name different settings.
  const bool before13 = version.major > 0 && version.major < 13;
  const AlertRequest box{
      .messageText = "O macOS bloqueia este Flash Player",
      .informativeText =
          "Ele foi baixado da internet e não foi verificado pela Apple. Para usá-lo mesmo "
          "assim: " +
          gatekeeperSteps(version) +
          " O botão aparece depois que o macOS recusar abri-lo uma vez: ao clicar em " +
          (before13 ? "Abrir Preferências" : "Abrir Ajustes") +
          ", o Inicializador tenta abri-lo e mostra o lugar. Depois, clique no link do jogo de "
          "novo.",
      .buttons = {before13 ? "Abrir Preferências" : "Abrir Ajustes", "Cancelar"},
      .defaultButton = kGoOn,
      .cancelButton = kCancel,
  };
  // Cancelling must leave before the settings are opened.
  if (platform.runAlertWithButtons(box) != kGoOn) return StartAnswer::stop;
  // The try that macOS refuses is what lets the settings offer the way past. The launcher never
  // takes the quarantine off: that is the user's decision, in the system's own place.
  mac.openSecuritySettings();
  return StartAnswer::startLeavingTheRestToTheSystem;
}

}  // namespace

// Rosetta is asked about first, so a projector that needs it gets no Gatekeeper box in the same
// call.
StartAnswer askBeforeMacStart(PlatformServices& platform, const std::string& projector) {
  MacSystem* mac = platform.macSystem();
  if (mac == nullptr) return StartAnswer::start;
  if (checkMacBundle(platform, *mac, projector) == MacBundleCheck::needsRosetta) {
    return askForRosetta(platform);
  }
  // Gatekeeper is consulted only for a quarantined projector. A damaged verdict is not a
  // rejection, so it raises no box here; startThroughOpenTool asks describeDamagedProjector about
  // it once the open tool has failed.
  if (mac->isQuarantined(projector) &&
      mac->assessExecution(projector) == GatekeeperVerdict::rejected) {
    return askAboutGatekeeper(platform, *mac);
  }
  return StartAnswer::start;
}

std::string describeDamagedProjector(PlatformServices& platform, const std::string& projector) {
  MacSystem* mac = platform.macSystem();
  if (mac == nullptr || !mac->isQuarantined(projector) ||
      mac->assessExecution(projector) != GatekeeperVerdict::damaged) {
    // Empty text tells startThroughOpenTool to keep the open tool's own failure message.
    return {};
  }
  return "O macOS diz que esta cópia do Flash Player está danificada: ela foi alterada ou não "
         "chegou inteira, e não há como abri-la. Baixe o Flash Player Projector de novo e escolha "
         "a cópia nova.";
}

}  // namespace velquarin
