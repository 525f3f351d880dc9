// Stands in for the user-interface module in the platform's tests. Built three ways:
// FAKE_UI_WORKS writes every request it gets, one field a line, to the file named by
// VELQUARIN_FAKE_UI_RECORD, and answers with VELQUARIN_FAKE_UI_PICK (empty: cancelled) and
// VELQUARIN_FAKE_UI_BUTTON, and gives VELQUARIN_FAKE_UI_TOKEN as a startup token;
// FAKE_UI_NO_DISPLAY finds no display; FAKE_UI_OTHER_VERSION was built
// for another version of the interface.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/linux/ui_module_abi.h"

namespace {

void note(const std::string& line) {
  if (const char* record = std::getenv("VELQUARIN_FAKE_UI_RECORD")) {
    std::ofstream(record, std::ios::app) << line << '\n';
  }
}

int open() {
  note("open");
#ifdef FAKE_UI_NO_DISPLAY
  return 0;
#else
  return 1;
#endif
}

int choosePath(const VelquarinUiPicker* picker, char** path) {
  note(std::string("picker ") + picker->title + "|" + picker->message + "|" + picker->acceptLabel +
       "|" + picker->cancelLabel + "|" + picker->filterPattern + "|" + picker->filterName + "|" +
       std::to_string(picker->startsInDownloadsFolder));
  const char* pick = std::getenv("VELQUARIN_FAKE_UI_PICK");
  if (pick == nullptr || *pick == '\0') return 0;
  *path = strdup(pick);
  return 1;
}

std::size_t showBox(const VelquarinUiBox* box) {
  std::string line = std::string("box ") + box->windowTitle + "|" + box->primaryText + "|" +
                     box->secondaryText + "|";
  for (std::size_t i = 0; i < box->buttonCount; ++i) line += std::string(box->buttons[i]) + ",";
  note(line + "|" + std::to_string(box->defaultButton) + "|" + std::to_string(box->cancelButton));
  const char* button = std::getenv("VELQUARIN_FAKE_UI_BUTTON");
  return button != nullptr ? std::strtoul(button, nullptr, 10) : box->defaultButton;
}

void freeText(char* text) {
  note("free");
  std::free(text);
}

// Answers VELQUARIN_FAKE_UI_TOKEN (none when unset).
char* startupToken(const char* program) {
  note(std::string("token ") + program);
  const char* token = std::getenv("VELQUARIN_FAKE_UI_TOKEN");
  return token != nullptr ? strdup(token) : nullptr;
}

// Polls the work to its end, noting the window and the last text it would show; with
// VELQUARIN_FAKE_UI_CANCEL_AFTER_BYTES, cancels once the text no longer reads "0,0 …".
int showProgress(const VelquarinUiProgress* progress) {
  note(std::string("progress ") + progress->windowTitle + "|" + progress->cancelLabel);
  const bool cancels = std::getenv("VELQUARIN_FAKE_UI_CANCEL_AFTER_BYTES") != nullptr;
  std::string last;
  for (;;) {
    char text[128] = {};
    double fraction = -1.0;
    if (progress->poll(progress->context, &fraction, text, sizeof text) == 0) break;
    last = text;
    if (cancels && !last.empty() && !last.starts_with("0,0 ")) {
      note("progress text " + last);
      note("progress cancelled");
      return 1;
    }
  }
  note("progress text " + last);
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const VelquarinUiFunctions* velquarin_ui_entry(
    std::uint32_t abiVersion) {
  static const VelquarinUiFunctions kFunctions = {
      .abiVersion = VELQUARIN_UI_ABI_VERSION,
      .open = &open,
      .choosePath = &choosePath,
      .showBox = &showBox,
      .freeText = &freeText,
      .startupToken = &startupToken,
      .showProgress = &showProgress,
  };
#ifdef FAKE_UI_OTHER_VERSION
  return abiVersion == VELQUARIN_UI_ABI_VERSION + 1 ? &kFunctions : nullptr;
#else
  return abiVersion == VELQUARIN_UI_ABI_VERSION ? &kFunctions : nullptr;
#endif
}
