#pragma once

#include <string>

#include "platform/platform_services.hpp"

namespace velquarin {

// Said once a projector the user picked has started but could not be remembered.
inline constexpr const char* kChoiceNotSaved =
    "O Flash Player foi aberto, mas sua escolha não pôde ser guardada";

// Why a change to the settings did not happen, in a sentence.
std::string describeSettingsProblem(const SettingsWrite& write);

// The same, and what follows for a choice that was not remembered.
std::string describeUnsavedChoice(const SettingsWrite& write);

}  // namespace velquarin
