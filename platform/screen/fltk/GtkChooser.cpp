#include "platform/screen/fltk/GtkChooser.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <filesystem>

namespace platform::screen {

namespace {

// GTK connects to the display once, on the first chooser.
bool GtkStarted() {
    static const bool started = [] {
        // GTK would set every locale category from the environment: numbers
        // keep being written and read the "C" way.
        gtk_disable_setlocale();
        return gtk_init_check(nullptr, nullptr) != FALSE;
    }();
    return started;
}

gboolean PatternTakes(const GtkFileFilterInfo* file, gpointer pattern) {
    return file->display_name && MatchesPattern(file->display_name, *static_cast<const std::string*>(pattern));
}

void ForgetPattern(gpointer pattern) { delete static_cast<std::string*>(pattern); }

// A filter shown by the dialog's own name: GTK's patterns would tell case.
void AddFilter(GtkFileChooser* chooser, const std::string& name, const std::string& pattern, bool chosen) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name.c_str());
    gtk_file_filter_add_custom(filter, GTK_FILE_FILTER_DISPLAY_NAME, PatternTakes, new std::string(pattern),
                               ForgetPattern);
    gtk_file_chooser_add_filter(chooser, filter);  // the chooser owns it now
    if (chosen) gtk_file_chooser_set_filter(chooser, filter);
}

// Enter on a folder's path typed into the location or name field goes into
// that folder, as the desktop's dialog does; GTK would answer with the file
// that happens to be selected first there.
gboolean EnterTypedFolder(GtkWidget* dialog, GdkEventKey* key, gpointer) {
    if (key->keyval != GDK_KEY_Return && key->keyval != GDK_KEY_KP_Enter && key->keyval != GDK_KEY_ISO_Enter)
        return FALSE;
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog));
    if (!focus || !GTK_IS_ENTRY(focus)) return FALSE;
    std::filesystem::path typed(gtk_entry_get_text(GTK_ENTRY(focus)));
    if (typed.empty()) return FALSE;
    if (typed.is_relative()) {
        gchar* folder = gtk_file_chooser_get_current_folder(GTK_FILE_CHOOSER(dialog));
        if (!folder) return FALSE;
        typed = std::filesystem::path(folder) / typed;
        g_free(folder);
    }
    std::error_code unknown;
    if (!std::filesystem::is_directory(typed, unknown)) return FALSE;
    // Emptied first: going into a folder may take the location field away.
    gtk_entry_set_text(GTK_ENTRY(focus), "");
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), typed.c_str());
    return TRUE;
}

// GTK sizes its chooser from its font, as it maps it, for a large screen:
// on a small one with no window manager to fit it there, its buttons would
// lie off the screen. It is kept to most of the screen, in the middle.
void FitOnScreen(GtkWidget* dialog, gpointer) {
    GdkWindow* window = gtk_widget_get_window(dialog);
    GdkMonitor* monitor = window ? gdk_display_get_monitor_at_window(gtk_widget_get_display(dialog), window) : nullptr;
    if (!monitor) return;
    GdkRectangle area{};
    gdk_monitor_get_workarea(monitor, &area);
    int width = 0, height = 0;
    gtk_window_get_size(GTK_WINDOW(dialog), &width, &height);
    constexpr int kMostOfTheScreen = 90;  // per cent
    const int fitWidth = std::min(width, area.width * kMostOfTheScreen / 100);
    const int fitHeight = std::min(height, area.height * kMostOfTheScreen / 100);
    if (fitWidth == width && fitHeight == height) return;
    gtk_window_resize(GTK_WINDOW(dialog), fitWidth, fitHeight);
    gtk_window_move(GTK_WINDOW(dialog), area.x + (area.width - fitWidth) / 2, area.y + (area.height - fitHeight) / 2);
}

std::vector<std::string> Chosen(GtkFileChooser* chooser) {
    std::vector<std::string> chosen;
    GSList* paths = gtk_file_chooser_get_filenames(chooser);
    for (GSList* path = paths; path; path = path->next) {
        chosen.emplace_back(static_cast<const char*>(path->data));
        g_free(path->data);
    }
    g_slist_free(paths);
    return chosen;
}

struct OpenChooser {
    GtkWidget* dialog;
    bool (*drawWindows)();
};

gboolean DrawCallersWindows(gpointer open) {
    const auto* chooser = static_cast<const OpenChooser*>(open);
    if (chooser->drawWindows()) return G_SOURCE_CONTINUE;
    gtk_dialog_response(GTK_DIALOG(chooser->dialog), GTK_RESPONSE_CANCEL);
    return G_SOURCE_REMOVE;
}

}  // namespace

std::optional<std::vector<std::string>> ChooseWithGtk(const ChooserRequest& request, bool (*drawWindows)()) {
    if (!GtkStarted()) return std::nullopt;
    using Kind = ChooserRequest::Kind;
    const bool save = request.kind == Kind::Save;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        request.title.c_str(), nullptr, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
        GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_select_multiple(chooser, request.kind == Kind::OpenSeveral);
    if (!request.folder.empty()) gtk_file_chooser_set_current_folder(chooser, request.folder.c_str());
    if (!request.name.empty()) {
        if (save)
            gtk_file_chooser_set_current_name(chooser, request.name.c_str());
        else
            gtk_file_chooser_select_filename(chooser, (std::filesystem::path(request.folder) / request.name).c_str());
    }
    for (std::size_t index = 0; index < request.filters.size(); ++index) {
        const auto& [name, pattern] = request.filters[index];
        AddFilter(chooser, name, pattern, int(index) == request.filter);
    }
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(EnterTypedFolder), nullptr);
    g_signal_connect(dialog, "map", G_CALLBACK(FitOnScreen), nullptr);
    constexpr guint kDrawEvery = 30;  // milliseconds: a window moved over ours leaves no trail
    OpenChooser open{dialog, drawWindows};
    const guint drawing = g_timeout_add(kDrawEvery, DrawCallersWindows, &open);
    std::vector<std::string> chosen;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) chosen = Chosen(chooser);
    // The drawing may have ended itself, closing the chooser.
    if (GSource* source = g_main_context_find_source_by_id(nullptr, drawing)) g_source_destroy(source);
    gtk_widget_destroy(dialog);
    // The chooser leaves the screen now, not at the next one.
    while (gtk_events_pending()) gtk_main_iteration();
    drawWindows();  // once more, for what reached the caller's windows as it closed
    return chosen;
}

}  // namespace platform::screen
