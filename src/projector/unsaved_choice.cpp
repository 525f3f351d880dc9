/*
 * Puts the outcome of writing the settings into Portuguese, first as the bare reason and then,
 * built on it, with the consequence for the user's choice. Both functions only read the
 * SettingsWrite they are given.
 */
#include "projector/unsaved_choice.hpp"

namespace velquarin {

std::string describeSettingsProblem(const SettingsWrite& write) {
  const std::string& place = write.place;
  switch (write.result) {
    // A saved write has no problem to tell, so the text is empty; describeUnsavedChoice would
    // still add its consequence to it and is meant for writes that failed.
    case SettingsWrite::Result::saved:
      return {};
    case SettingsWrite::Result::noPlace:
      return "Não há uma pasta pessoal onde guardar as configurações.";
    case SettingsWrite::Result::folderNotWritable:
      return "A pasta " + place + " não pode ser gravada.";
    case SettingsWrite::Result::notAFile:
      return place + " não é um arquivo de configurações (é uma pasta ou outro tipo de item).";
    case SettingsWrite::Result::unreadable:
      return "O arquivo " + place + " não pôde ser lido, e foi mantido como está.";
    case SettingsWrite::Result::tooLargeToRewrite:
      return "O arquivo " + place +
             " é grande demais para ser reescrito sem perder suas outras linhas, e foi mantido "
             "como está.";
    case SettingsWrite::Result::danglingLink:
      return place + " é um link simbólico para um arquivo que não existe.";
    case SettingsWrite::Result::diskFull:
      return "Não há espaço livre no disco para gravar " + place + ".";
    // Leaves the switch for the general sentence below, which also serves a value outside the
    // enum.
    case SettingsWrite::Result::failed:
      break;
  }
  return "Não foi possível gravar " + place + ".";
}

std::string describeUnsavedChoice(const SettingsWrite& write) {
  return describeSettingsProblem(write) +
         " Na próxima vez, o Inicializador não vai se lembrar desta escolha.";
}

}  // namespace velquarin
