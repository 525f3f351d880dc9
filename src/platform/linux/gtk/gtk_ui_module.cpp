// The picker and the message boxes on GTK 3, in a module of their own that the launcher loads
// only when a person must see something. The only code that includes GTK.
#include <gtk/gtk.h>

#include <cstddef>
#include <cstdint>

#include "platform/linux/ui_module_abi.h"

namespace {

// GTK draws only UTF-8; a projector's log line may hold any bytes.
class Utf8Text {
 public:
  explicit Utf8Text(const char* text) : text_(g_utf8_make_valid(text, -1)) {}
  ~Utf8Text() { g_free(text_); }
  Utf8Text(const Utf8Text&) = delete;
  Utf8Text& operator=(const Utf8Text&) = delete;
  const char* get() const { return text_; }

 private:
  gchar* text_;
};

// A dialog that was destroyed is gone from the screen only once GTK has handled its events; the
// launcher may then watch a projector for a while without running GTK's loop.
void finishPendingEvents() {
  while (gtk_events_pending() != FALSE) (void)gtk_main_iteration();
}

constexpr const char* kProgramName = "velquarin-launcher";  // its desktop entry's and icon's name

int openDisplay() {
  // The windows' class and application id, by which a task bar finds the desktop entry.
  g_set_prgname(kProgramName);
  // A desktop's display only: without one GDK would try its HTML5 backend, which makes folders in
  // the home folder on its way to failing.
  gdk_set_allowed_backends("wayland,x11");
  if (gtk_init_check(nullptr, nullptr) == FALSE) return 0;
  gtk_window_set_default_icon_name(kProgramName);
  return 1;
}

const char* startingFolder(bool inDownloads) {
  if (inDownloads) {
    const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (downloads != nullptr && g_file_test(downloads, G_FILE_TEST_IS_DIR) != FALSE) {
      return downloads;
    }
  }
  return g_get_home_dir();
}

int choosePath(const VelquarinUiPicker* picker, char** path) {
  *path = nullptr;
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(picker->title, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
                                  picker->acceptLabel, picker->cancelLabel);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, FALSE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // A native chooser takes no message of its own. GTK's own chooser shows an extra widget below
  // its file list; a desktop portal leaves it out, as GTK documents.
  if (picker->message[0] != '\0') {
    GtkWidget* message = gtk_label_new(picker->message);
    gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
    gtk_label_set_xalign(GTK_LABEL(message), 0.0F);
    gtk_file_chooser_set_extra_widget(chooser, message);
  }
  if (picker->filterPattern[0] != '\0') {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, picker->filterName);
    gtk_file_filter_add_pattern(filter, picker->filterPattern);
    gtk_file_chooser_add_filter(chooser, filter);
  }
  (void)gtk_file_chooser_set_current_folder(chooser,
                                            startingFolder(picker->startsInDownloadsFolder != 0));

  int chosen = 0;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(native)) == GTK_RESPONSE_ACCEPT) {
    *path = gtk_file_chooser_get_filename(chooser);
    chosen = *path != nullptr ? 1 : 0;
  }
  g_object_unref(native);
  finishPendingEvents();
  return chosen;
}

std::size_t showBox(const VelquarinUiBox* box) {
  const Utf8Text primary(box->primaryText);
  GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                             GTK_BUTTONS_NONE, "%s", primary.get());
  gtk_window_set_title(GTK_WINDOW(dialog), box->windowTitle);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // A box with no window behind it is the launcher's only window: the task bar shows it, so that
  // a box hidden behind the browser can be found.
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog), FALSE);
  gtk_window_set_skip_pager_hint(GTK_WINDOW(dialog), FALSE);
  if (box->secondaryText[0] != '\0') {
    const Utf8Text secondary(box->secondaryText);
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", secondary.get());
  }
  // A command to install a library, or a path, can be selected and copied from the box.
  GtkWidget* messageArea = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  GList* labels = gtk_container_get_children(GTK_CONTAINER(messageArea));
  for (GList* item = labels; item != nullptr; item = item->next) {
    if (GTK_IS_LABEL(item->data)) gtk_label_set_selectable(GTK_LABEL(item->data), TRUE);
  }
  g_list_free(labels);
  // Each button answers with its index. They come default first and dismissing last; GNOME puts
  // the default at the right and the dismissing button at the left, so they are added backwards.
  for (std::size_t i = box->buttonCount; i > 0; --i) {
    (void)gtk_dialog_add_button(GTK_DIALOG(dialog), box->buttons[i - 1], static_cast<gint>(i - 1));
  }
  const auto defaultResponse = static_cast<gint>(box->defaultButton);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), defaultResponse);
  if (GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), defaultResponse)) {
    gtk_widget_grab_focus(button);
  }

  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  finishPendingEvents();
  // Escape and the window's close button answer GTK_RESPONSE_DELETE_EVENT, below 0.
  if (response < 0 || static_cast<std::size_t>(response) >= box->buttonCount) {
    return box->cancelButton;
  }
  return static_cast<std::size_t>(response);
}

// The progress window: the work is moved on from GTK's idle time, its poll waiting briefly for the
// network, so that the window stays responsive and the launcher needs no thread.
struct ProgressWindow {
  const VelquarinUiProgress* progress = nullptr;
  GtkWidget* dialog = nullptr;
  GtkProgressBar* bar = nullptr;
  GtkLabel* label = nullptr;
  gint64 lastPulse = 0;
  guint source = 0;
};

constexpr gint kWorkEnded = 1;  // a response of the window's own; Cancelar is GTK_RESPONSE_CANCEL

gboolean moveProgressOn(gpointer data) {
  auto& window = *static_cast<ProgressWindow*>(data);
  constexpr std::size_t kTextSize = 128;
  char text[kTextSize] = {};
  double fraction = -1.0;
  if (window.progress->poll(window.progress->context, &fraction, text, kTextSize) == 0) {
    window.source = 0;
    gtk_dialog_response(GTK_DIALOG(window.dialog), kWorkEnded);
    return G_SOURCE_REMOVE;
  }
  if (fraction >= 0.0) {
    gtk_progress_bar_set_fraction(window.bar, fraction > 1.0 ? 1.0 : fraction);
  } else {
    constexpr gint64 kPulseMicroseconds = 100000;
    const gint64 now = g_get_monotonic_time();
    if (now - window.lastPulse >= kPulseMicroseconds) {
      gtk_progress_bar_pulse(window.bar);
      window.lastPulse = now;
    }
  }
  const Utf8Text shown(text);
  if (g_strcmp0(gtk_label_get_text(window.label), shown.get()) != 0) {
    gtk_label_set_text(window.label, shown.get());
  }
  return G_SOURCE_CONTINUE;
}

int showProgress(const VelquarinUiProgress* progress) {
  ProgressWindow window;
  window.progress = progress;
  window.dialog = gtk_dialog_new();
  GtkWindow* asWindow = GTK_WINDOW(window.dialog);
  gtk_window_set_title(asWindow, progress->windowTitle);
  gtk_window_set_modal(asWindow, TRUE);
  gtk_window_set_resizable(asWindow, FALSE);
  gtk_window_set_position(asWindow, GTK_WIN_POS_CENTER);
  gtk_window_set_skip_taskbar_hint(asWindow, FALSE);
  gtk_window_set_skip_pager_hint(asWindow, FALSE);
  constexpr gint kWidth = 360;
  constexpr guint kMargin = 12;
  gtk_window_set_default_size(asWindow, kWidth, -1);
  (void)gtk_dialog_add_button(GTK_DIALOG(window.dialog), progress->cancelLabel,
                              GTK_RESPONSE_CANCEL);
  GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(window.dialog));
  gtk_container_set_border_width(GTK_CONTAINER(content), kMargin);
  gtk_box_set_spacing(GTK_BOX(content), static_cast<gint>(kMargin / 2));
  GtkWidget* bar = gtk_progress_bar_new();
  GtkWidget* label = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
  gtk_box_pack_start(GTK_BOX(content), bar, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(content), label, FALSE, FALSE, 0);
  window.bar = GTK_PROGRESS_BAR(bar);
  window.label = GTK_LABEL(label);
  gtk_widget_show_all(content);
  window.source = g_idle_add(&moveProgressOn, &window);
  const gint response = gtk_dialog_run(GTK_DIALOG(window.dialog));
  if (window.source != 0) g_source_remove(window.source);
  gtk_widget_destroy(window.dialog);
  finishPendingEvents();
  return response == kWorkEnded ? 0 : 1;
}

void freeText(char* text) { g_free(text); }

char* startupToken(const char* program) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return nullptr;
  // What a desktop's own launcher asks for: on X11 a startup-notification id stamped with the
  // time of the user's last click (announced to the window manager), on Wayland a token from the
  // compositor.
  gchar* commandLine = g_shell_quote(program);
  GAppInfo* info =
      g_app_info_create_from_commandline(commandLine, nullptr, G_APP_INFO_CREATE_NONE, nullptr);
  g_free(commandLine);
  if (info == nullptr) return nullptr;
  GdkAppLaunchContext* context = gdk_display_get_app_launch_context(display);
  gchar* token =
      g_app_launch_context_get_startup_notify_id(G_APP_LAUNCH_CONTEXT(context), info, nullptr);
  g_object_unref(context);
  g_object_unref(info);
  // The announcement must reach the display before the launcher ends.
  gdk_display_flush(display);
  return token;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const VelquarinUiFunctions* velquarin_ui_entry(
    std::uint32_t abiVersion) {
  static const VelquarinUiFunctions kFunctions = {
      .abiVersion = VELQUARIN_UI_ABI_VERSION,
      .open = &openDisplay,
      .choosePath = &choosePath,
      .showBox = &showBox,
      .freeText = &freeText,
      .startupToken = &startupToken,
      .showProgress = &showProgress,
  };
  return abiVersion == VELQUARIN_UI_ABI_VERSION ? &kFunctions : nullptr;
}
