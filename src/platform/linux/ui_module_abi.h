/* The C interface between the launcher and its user-interface module, which is loaded only when a
 * person must see something. Plain C, so that the module's toolkit and the launcher never share
 * more than these types. Texts are UTF-8 (paths: the file system's bytes). */
#ifndef VELQUARIN_UI_MODULE_ABI_H
#define VELQUARIN_UI_MODULE_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Raised on any change to the structures below; a module answers only the version it was built
 * for. */
#define VELQUARIN_UI_ABI_VERSION 3u

/* The one symbol the module exports. */
#define VELQUARIN_UI_ENTRY_SYMBOL "velquarin_ui_entry"

typedef struct VelquarinUiPicker {
  const char* title;
  const char* message; /* may be empty */
  const char* acceptLabel;
  const char* cancelLabel;
  /* Empty for every file; otherwise one pattern such as "*.exe", named by filterName. */
  const char* filterPattern;
  const char* filterName;
  int startsInDownloadsFolder;
} VelquarinUiPicker;

typedef struct VelquarinUiBox {
  const char* windowTitle;
  const char* primaryText;
  const char* secondaryText;
  const char* const* buttons; /* in the order they are shown */
  size_t buttonCount;
  size_t defaultButton; /* what Return chooses */
  size_t cancelButton;  /* what closing the box or Escape means */
} VelquarinUiBox;

typedef struct VelquarinUiProgress {
  const char* windowTitle;
  const char* cancelLabel;
  void* context;
  /* Called on the module's thread several times a second: 1 while the work goes on, with the
   * fraction done (below 0 while it is unknown) and the text to show written into `text` (UTF-8,
   * NUL-terminated, at most textSize bytes with the NUL); 0 once the work has ended. */
  int (*poll)(void* context, double* fraction, char* text, size_t textSize);
} VelquarinUiProgress;

typedef struct VelquarinUiFunctions {
  uint32_t abiVersion;
  /* Connects to the display; 0 when there is none. Called once, before the others. */
  int (*open)(void);
  /* 1 and a path (to be given back to freeText) when the user chose one; 0 otherwise. */
  int (*choosePath)(const VelquarinUiPicker* picker, char** path);
  /* The index of the button chosen. */
  size_t (*showBox)(const VelquarinUiBox* box);
  void (*freeText)(char* text);
  /* A startup-notification id (an activation token on Wayland) for starting the program at this
   * path, to be given back to freeText, so that the desktop lets its window come to the front;
   * NULL when the display gives none. */
  char* (*startupToken)(const char* program);
  /* Shows the progress window until poll says the work has ended (then 0) or the user cancels
   * (then 1, at once; the work is the caller's to stop). */
  int (*showProgress)(const VelquarinUiProgress* progress);
} VelquarinUiFunctions;

/* The module's functions for this version of the interface, or NULL when it was built for
 * another. */
typedef const VelquarinUiFunctions* (*VelquarinUiEntry)(uint32_t abiVersion);

#ifdef __cplusplus
}
#endif

#endif
