// ui-probe MODULE MESSAGE INFORMATIVE BUTTON...: shows the box the Linux launcher would show with
// these texts and buttons (the first the default, the last what Escape means) through the
// user-interface module, and prints the index chosen. The end-to-end cases compare the launcher's
// boxes with the ones it draws.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/linux/linux_platform.hpp"

int main(int argc, char** argv) {
  if (argc < 5) {
    (void)std::fputs("usage: ui-probe MODULE MESSAGE INFORMATIVE BUTTON...\n", stderr);
    return 64;
  }
  velquarin::LinuxPlatform platform({argv[0]}, {.uiModule = argv[1]});
  const velquarin::AlertRequest box{.messageText = argv[2],
                                    .informativeText = argv[3],
                                    .buttons = std::vector<std::string>(argv + 4, argv + argc),
                                    .defaultButton = 0,
                                    .cancelButton = static_cast<std::size_t>(argc - 5)};
  const std::size_t chosen = platform.runAlertWithButtons(box);
  (void)std::printf("%zu\n", chosen);
  return 0;
}
