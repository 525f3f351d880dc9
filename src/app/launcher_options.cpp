/*
 * Answers the command-line options that stand in place of a link and turns each into an exit
 * status. runLauncherOption looks at the process arguments first: without a leading "--" it
 * returns none, and the caller goes on to the normal launch. Otherwise it matches the name among
 * the options the platform takes, checks the argument count and calls one helper. The helpers keep
 * no state of their own; what lasts between runs is the projector path stored under
 * kProjectorPathKey, which choosing writes, forgetting removes and the status reads.
 */
#include "app/launcher_options.hpp"

#include <algorithm>
#include <array>
#include <optional>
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
  // Shown in the help only; how many arguments an option accepts is decided in runLauncherOption,
  // so the two must be changed together. Empty when the option takes none.
  std::string_view argument;
  std::string_view help;
};

// Each LauncherOption needs a row here, since textOf looks it up without a fallback. The names are
// also what the command line is matched against, character for character.
constexpr std::array<OptionText, 6> kOptionTexts = {{
    {LauncherOption::help, "--help", "", "mostra esta ajuda"},
    {LauncherOption::version, "--version", "", "mostra a versão"},
    {LauncherOption::chooseProjector, "--choose-projector", "[CAMINHO]",
     "escolhe o Flash Player que abre o jogo (o de CAMINHO, ou numa janela), sem abrir o jogo"},
    {LauncherOption::forgetProjector, "--forget-projector", "",
     "esquece o Flash Player escolhido; o Inicializador volta a procurá-lo"},
    {LauncherOption::checkLink, "--check-link", "LINK",
     "diz se o link é aceito e, se não for, qual regra o recusa"},
    {LauncherOption::status, "--status", "",
     "mostra a versão, onde o Inicializador está e o que ele usa"},
}};

constexpr int kDone = 0;
constexpr int kNotDone = 1;
// Also the status of a known option given with the wrong number of arguments.
constexpr int kUnknownOption = 2;

// The result of the search is dereferenced unchecked, so an option without a row in kOptionTexts
// would read past the table.
const OptionText& textOf(LauncherOption option) {
  return *std::find_if(kOptionTexts.begin(), kOptionTexts.end(),
                       [option](const OptionText& text) { return text.option == option; });
}

// Lists the options in the order of the span, not of the table, and leaves out those the platform
// does not take.
std::string helpText(const std::string& program, std::span<const LauncherOption> options) {
  std::string text = "Uso: " + program + " LINK\n  ou: " + program + " OPÇÃO\n\n" +
                     "Abre o jogo Sorvanta no Flash Player Projector a partir de um link " +
                     "velquarin-local://launch?target=….\n\nOpções:\n";
  const auto usageOf = [](const OptionText& described) {
    std::string usage(described.name);
    if (!described.argument.empty()) usage.append(" ").append(described.argument);
    return usage;
  };
  // The first pass finds the widest usage plus two spaces, the second pads to it.
  // "--choose-projector [CAMINHO]" is 28 characters, so width is 30 and "--help" gets 24 spaces.
  // Sizes count bytes, so names and arguments must stay ASCII for the columns to line up; the
  // accented help text comes after the padding.
  std::size_t width = 0;
  for (const LauncherOption option : options) {
    width = std::max(width, usageOf(textOf(option)).size() + 2);
  }
  for (const LauncherOption option : options) {
    const OptionText& described = textOf(option);
    std::string usage = usageOf(described);
    usage.resize(width, ' ');
    text.append("  ").append(usage).append(described.help).append("\n");
  }
  return text;
}

std::string versionText() {
  return std::string(kLauncherName) + " " + std::string(kLauncherVersion) + "\n";
}

// Runs the same validation as a real launch but starts nothing, so its verdict is the one openGame
// would act on. A refusal prints the rule's name and description, not the link.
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

bool isAbsolutePath(std::string_view path, PathStyle style) {
  if (style == PathStyle::posix) return path.starts_with('/');
  // The length is tested first because path[1] and path[2] are read next. "C:\a.exe" passes;
  // "C:a.exe" does not, as it depends on the drive's current folder. The last test lets through
  // network paths, which begin with two backslashes.
  const bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  return drive || path.starts_with("\\\\");
}

// The path given, judged as a pick is; or the picker.
ProjectorPick givenOrPickedProjector(PlatformServices& platform, const ProjectorProfile& profile,
                                     const std::optional<std::string>& given) {
  if (!given) return pickProjector(platform, profile);
  // Remembered, a relative path would name another file from wherever a link starts it.
  if (!isAbsolutePath(*given, profile.pathStyle)) {
    platform.runAlert("O caminho " + *given + " não é completo.",
                      "Dê o caminho inteiro do Flash Player Projector, a partir da raiz do disco.");
    return {.outcome = ProjectorPick::Outcome::unusable, .path = {}};
  }
  // Checked before the examination so that a mistyped path gets a message of its own.
  if (!platform.fileExistsAtPath(*given)) {
    platform.runAlert("Não há nenhum arquivo em " + pathForUser(platform, *given) + ".",
                      "Verifique o caminho do Flash Player Projector e tente de novo.");
    return {.outcome = ProjectorPick::Outcome::unusable, .path = {}};
  }
  return examineGivenProjector(platform, profile, *given);
}

// Gets a pick, goes through downloads while they are asked for, then stores the path and reports.
// Every way out but a saved choice gives kNotDone.
int chooseProjector(PlatformServices& platform, const ProjectorProfile& profile,
                    const std::optional<std::string>& given) {
  ProjectorPick pick = givenOrPickedProjector(platform, profile, given);
  bool downloaded = false;
  // A refused pick's box may offer the build's download instead.
  while (pick.outcome == ProjectorPick::Outcome::downloadAsked) {
    DownloadedProjector fetched = downloadProjector(platform, profile);
    // The user went back to the picker: its result is tested by the loop again, so a further
    // refused pick may lead to another download.
    if (fetched.outcome == DownloadedProjector::Outcome::pick) {
      pick = pickProjector(platform, profile);
      continue;
    }
    if (fetched.outcome != DownloadedProjector::Outcome::placed) return kNotDone;
    // Nothing starts it here, so it is remembered as it is.
    pick = {.outcome = ProjectorPick::Outcome::picked, .path = std::move(fetched.path)};
    downloaded = true;
  }
  if (pick.outcome == ProjectorPick::Outcome::notShown) {
    // Without a display the picker cannot come up; a script or support is told what works.
    platform.runAlert("Não foi possível mostrar a janela de escolha do Flash Player.",
                      "Dê o caminho dele: --choose-projector CAMINHO.");
    return kNotDone;
  }
  // What is left here ends without another box; for an unusable given path, givenOrPickedProjector
  // has already shown one.
  if (pick.outcome != ProjectorPick::Outcome::picked) return kNotDone;
  SettingsWrite write;
  // No projector is started on this path, so a profile that remembers its pick only after a start
  // needs the write here, as does a download. Otherwise nothing is written and the check below
  // sees a default SettingsWrite.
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
  // Read before the removal, because the closing message names the path that was forgotten. With
  // nothing stored the result is still kDone, so running the option twice does not fail.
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
      ") foi esquecido. No próximo jogo, o Inicializador vai procurá-lo de novo.\n");
  return kDone;
}

// Gathers the whole report into one text and shows it once. The status is kDone even when no
// projector or link handler is found: the report itself is the result.
int showStatus(PlatformServices& platform, const ProjectorProfile& profile) {
  const PlatformStatus status = platform.platformStatus();
  std::string text = versionText();
  text += "Programa: " + platform.bundlePath() + "\n";
  text += "Links velquarin-local abertos por: ";
  if (status.linkHandler.empty()) {
    text += "nenhum programa registrado\n";
  } else {
    text += status.linkHandler +
            (status.linkHandlerIsThisLauncher ? " (este Inicializador)\n" : " (outro programa)\n");
  }
  const std::optional<std::string> remembered =
      platform.stringForKey(std::string(kProjectorPathKey));
  text += "Flash Player lembrado: ";
  if (!remembered) {
    text += "nenhum\n";
  } else {
    // A remembered projector that fails the profile's check is still listed, with that remark, so
    // the user can see why another may be used.
    text += pathForUser(platform, *remembered) + (profile.isStartable(platform, *remembered)
                                                      ? " (passa na verificação)\n"
                                                      : " (não passa na verificação)\n");
  }
  // Searched for separately from the remembered path above, so the two lines may name different
  // projectors.
  const std::optional<std::string> found = findProjector(platform, profile);
  text += "Flash Player que será usado: " +
          (found ? pathForUser(platform, *found)
                 : std::string("nenhum; o Inicializador vai pedir um")) +
          "\n";
  // Leaves out the line of a place the platform reports as empty.
  const auto place = [&text](std::string_view what, const std::string& where) {
    if (!where.empty()) text += std::string(what) + ": " + where + "\n";
  };
  place("Configurações", status.settingsPlace);
  place("Registro do Flash Player", status.projectorLogPlace);
  place("Registro do Inicializador", status.launcherLogPlace);
  platform.showInformation(text);
  return kDone;
}

}  // namespace

std::optional<int> runLauncherOption(PlatformServices& platform, const ProjectorProfile& profile,
                                     std::span<const LauncherOption> options) {
  if (options.empty()) return std::nullopt;
  const std::vector<std::string> arguments = platform.processArguments();
  // The size is tested before arguments[1] is read. A single dash, as in "-psn_", is not an option
  // and is left to the link rules.
  if (arguments.size() < 2 || !arguments[1].starts_with("--")) return std::nullopt;
  const std::string program = lastPathComponent(arguments.front(), profile.pathStyle);
  // Searches the platform's own options, so a name that is in the table but not in the span counts
  // as unknown.
  const auto chosen = std::find_if(options.begin(), options.end(), [&](LauncherOption option) {
    return textOf(option).name == arguments[1];
  });
  const bool takesArgument = chosen != options.end() && *chosen == LauncherOption::checkLink;
  const bool mayTakeArgument =
      chosen != options.end() && *chosen == LauncherOption::chooseProjector;
  // Counts include the program: --check-link needs exactly 3, --choose-projector takes 2 or 3, the
  // rest exactly 2. So "--check-link" alone and "--help x" both end in kUnknownOption.
  const bool fits = takesArgument
                        ? arguments.size() == 3
                        : arguments.size() == 2 || (mayTakeArgument && arguments.size() == 3);
  // Must come before the switch, which dereferences chosen and, for --check-link, reads
  // arguments[2].
  if (chosen == options.end() || !fits) {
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
      return chooseProjector(
          platform, profile,
          arguments.size() == 3 ? std::optional<std::string>(arguments[2]) : std::nullopt);
    case LauncherOption::forgetProjector:
      return forgetProjector(platform);
    case LauncherOption::checkLink:
      return checkLink(platform, arguments[2]);
    case LauncherOption::status:
      return showStatus(platform, profile);
  }
  // Each case above returns, so this is reached only by a value outside the enumeration.
  return kUnknownOption;
}

}  // namespace velquarin
