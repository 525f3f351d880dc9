/*
 * Decides whether an accepted pick runs from where it lies or from a copy in the profile's player
 * folder. The path in the result is the one to use afterwards, so callers must take it from there
 * and not go on with the path they passed in.
 */
#include "projector/kept_pick.hpp"

#include "projector/path_components.hpp"
#include "projector/projector_location.hpp"

namespace velquarin {

PickExamination keepPick(PlatformServices& platform, const ProjectorProfile& profile,
                         const std::string& path) {
  const UserPlace& place = profile.pickCopyFolder;
  if (place.relative.empty() || !platform.isInPassingPlace(path)) return usablePick(path);
  const PathStyle style = profile.pathStyle;
  const std::string base = platform.userFolderPath(place.folder);
  // With a base of /d, a place of velquarin/player and a pick /tmp/fp, the folder is
  // /d/velquarin/player and the copy /d/velquarin/player/fp: the pick keeps its own file name.
  const std::string folder =
      base.empty() ? std::string() : appendPathComponent(base, place.relative, style);
  const std::string copy = folder.empty()
                               ? std::string()
                               : appendPathComponent(folder, lastPathComponent(path, style), style);
  // An unknown user folder leaves `copy` empty and is refused here, before any copying is tried.
  if (copy.empty() || !platform.copyProgramForUser(path, copy)) {
    const std::string where =
        folder.empty() ? std::string("sua pasta pessoal") : pathForUser(platform, folder);
    return refusedPick("O Flash Player não pôde ser copiado para " + where + ".",
                       "Ele está numa pasta que pode ser esvaziada (como Downloads) ou num disco "
                       "removível. Verifique se há espaço livre em " +
                           where + ", ou mova-o para outra pasta e escolha-o de lá.");
  }
  // The copy is what runs from now on; it is judged as it was written.
  if (!profile.isStartable(platform, copy)) {
    return refusedPick(
        "A cópia do Flash Player em " + pathForUser(platform, folder) + " não pôde ser usada.",
        "Escolha o Flash Player Projector de novo.");
  }
  return usablePick(copy);
}

}  // namespace velquarin
