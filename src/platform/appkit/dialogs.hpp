#pragma once

#include <cstddef>
#include <string>

#include "platform/platform_services.hpp"

// The modal windows of the AppKit layer: the open panel and the alerts.
namespace velquarin::appkit {

OpenPanelResponse runOpenPanel(const OpenPanelRequest& request);
void runAlert(const std::string& messageText, const std::string& informativeText);
std::size_t runAlertWithButtons(const AlertRequest& request);

}  // namespace velquarin::appkit
