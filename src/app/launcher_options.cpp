#include "app/launcher_options.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/launcher_version.hpp"
#include "projector/path_components.hpp"
#include "projector/projector_download.hpp"
#include "projector/projector_location.hpp"
#include "projector/unsaved_choice.hpp"
#include "validation/launch_link.hpp"

namespace velquarin {

namespace {

struct OptionText {
  LauncherOption option;
  std::string_view name;
  std::string_view argument;
  std::string_view help;
};

constexpr std::array<OptionText, 6> kOptionTexts = {{
    {LauncherOption::help, "--help", "", "mostra esta ajuda"},
    {LauncherOption::version, "--version", "", "mostra a versão"},
    {LauncherOption::chooseProjector, "--choose-projector", "",
     "escolhe o Flash Player que abre o jogo, sem abrir o jogo"},
    {LauncherOption::forgetProjector, "--forget-projector", "",
     "esquece o Flash Player escolhido; o launcher volta a procurá-lo"},
    {LauncherOption::checkLink, "--check-link", "LINK",
     "diz se o link é aceito e, se não for, qual regra o recusa"},
    {LauncherOption::status, "--status", "",
     "mostra a versão, onde o launcher está e o que ele usa"},
}};

constexpr int kDone = 0;
constexpr int kNotDone = 1;
constexpr int kUnknownOption = 2;

const OptionText& textOf(LauncherOption option) {
  return *std::find_if(kOptionTexts.begin(), kOptionTexts.end(),
                       [option](const OptionText& text) { return text.option == option; });
}

std::string helpText(const std::string& program, std::span<const LauncherOption> options) {
  std::string text = "Uso: " + program + " LINK\n  ou: " + program + " OPÇÃO\n\n" +
                     "Abre o jogo Sorvanta no Flash Player Projector a partir de um link " +
                     "velquarin-local://launch?target=….\n\nOpções:\n";
  for (const LauncherOption option : options) {
    const OptionText& described = textOf(option);
    std::string usage(described.name);
    if (!described.argument.empty()) usage.append(" ").append(described.argument);
    usage.resize(std::max<std::size_t>(usage.size() + 2, 22), ' ');
    text.append("  ").append(usage).append(described.help).append("\n");
  }
  return text;
}

std::string versionText() {
  return std::string(kLauncherName) + " " + std::string(kLauncherVersion) + "\n";
}

int checkLink(PlatformServices& platform, const std::string& link) {
  const LaunchVerdict verdict = validateLaunchLink(link);
  if (verdict.accepted) {
    platform.showInformation("aceito: " + verdict.target + "\n");
    return kDone;
  }
  platform.showInformation("recusado: " + std::string(linkRuleName(verdict.refusedBy)) + ": " +
                           linkRuleDescription(verdict.refusedBy) + "\n");
  return kNotDone;
}

int chooseProjector(PlatformServices& platform, const ProjectorProfile& profile) {
  ProjectorPick pick;
  bool downloaded = false;
  for (;;) {
    pick = pickProjector(platform, profile);
    if (pick.outcome != ProjectorPick::Outcome::downloadAsked) break;
    DownloadedProjector fetched = downloadProjector(platform, profile);
    if (fetched.outcome == DownloadedProjector::Outcome::pick) continue;
    if (fetched.outcome != DownloadedProjector::Outcome::placed) return kNotDone;
    // Nothing starts it here, so it is remembered as it is.
    pick = {.outcome = ProjectorPick::Outcome::picked, .path = std::move(fetched.path)};
    downloaded = true;
    break;
  }
  if (pick.outcome != ProjectorPick::Outcome::picked) return kNotDone;
  SettingsWrite write;
  if (profile.remembersPickAfterStart || downloaded) {
    write = platform.setStringForKey(pick.path, std::string(kProjectorPathKey));
  }
  if (!write.saved()) {
    platform.runAlert("Sua escolha não pôde ser guardada", describeUnsavedChoice(write));
    return kNotDone;
  }
  platform.runAlert("Flash Player escolhido", "Os próximos jogos serão abertos com " +
                                                  pathForUser(platform, pick.path) + ".");
  return kDone;
}

int forgetProjector(PlatformServices& platform) {
  const std::optional<std::string> remembered =
      platform.stringForKey(std::string(kProjectorPathKey));
  if (!remembered) {
    platform.showInformation("Nenhum Flash Player estava lembrado.\n");
    return kDone;
  }
  const SettingsWrite write = platform.removeValueForKey(std::string(kProjectorPathKey));
  if (!write.saved()) {
    platform.showInformation("O Flash Player lembrado não pôde ser esquecido. " +
                             describeSettingsProblem(write) + "\n");
    return kNotDone;
  }
  platform.showInformation(
      "O Flash Player lembrado (" + pathForUser(platform, *remembered) +
      ") foi esquecido. No próximo jogo, o launcher vai procurá-lo de novo.\n");
  return kDone;
}

int showStatus(PlatformServices& platform, const ProjectorProfile& profile) {
  const PlatformStatus status = platform.platformStatus();
  std::string text = versionText();
  text += "Programa: " + platform.bundlePath() + "\n";
  text += "Links velquarin-local abertos por: ";
  if (status.linkHandler.empty()) {
    text += "nenhum programa registrado\n";
  } else {
    text += status.linkHandler +
            (status.linkHandlerIsThisLauncher ? " (este launcher)\n" : " (outro programa)\n");
  }
  const std::optional<std::string> remembered =
      platform.stringForKey(std::string(kProjectorPathKey));
  text += "Flash Player lembrado: ";
  if (!remembered) {
    text += "nenhum\n";
  } else {
    text += pathForUser(platform, *remembered) + (profile.isStartable(platform, *remembered)
                                                      ? " (passa na verificação)\n"
                                                      : " (não passa na verificação)\n");
  }
  const std::optional<std::string> found = findProjector(platform, profile);
  text += "Flash Player que será usado: " +
          (found ? pathForUser(platform, *found) : std::string("nenhum; o launcher vai pedir um")) +
          "\n";
  const auto place = [&text](std::string_view what, const std::string& where) {
    if (!where.empty()) text += std::string(what) + ": " + where + "\n";
  };
  place("Configurações", status.settingsPlace);
  place("Registro do Flash Player", status.projectorLogPlace);
  place("Registro do launcher", status.launcherLogPlace);
  platform.showInformation(text);
  return kDone;
}

}  // namespace

std::optional<int> runLauncherOption(PlatformServices& platform, const ProjectorProfile& profile,
                                     std::span<const LauncherOption> options) {
  if (options.empty()) return std::nullopt;
  const std::vector<std::string> arguments = platform.processArguments();
  if (arguments.size() < 2 || !arguments[1].starts_with("--")) return std::nullopt;
  const std::string program = lastPathComponent(arguments.front(), profile.pathStyle);
  const auto chosen = std::find_if(options.begin(), options.end(), [&](LauncherOption option) {
    return textOf(option).name == arguments[1];
  });
  const std::size_t wanted =
      chosen != options.end() && *chosen == LauncherOption::checkLink ? 3 : 2;
  if (chosen == options.end() || arguments.size() != wanted) {
    platform.showInformation("Opção desconhecida ou incompleta: " + arguments[1] + "\n\n" +
                             helpText(program, options));
    return kUnknownOption;
  }
  switch (*chosen) {
    case LauncherOption::help:
      platform.showInformation(helpText(program, options));
      return kDone;
    case LauncherOption::version:
      platform.showInformation(versionText());
      return kDone;
    case LauncherOption::chooseProjector:
      return chooseProjector(platform, profile);
    case LauncherOption::forgetProjector:
      return forgetProjector(platform);
    case LauncherOption::checkLink:
      return checkLink(platform, arguments[2]);
    case LauncherOption::status:
      return showStatus(platform, profile);
  }
  return kUnknownOption;
}

}  // namespace velquarin
