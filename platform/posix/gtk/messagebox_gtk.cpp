// The GTK message box, built as a plugin that the program opens at run time (see
// messagebox_gtk_loader.cpp): caption as the window title, the body as plain text with its
// line breaks, an icon beside it, OK or No/Yes with Yes the default, centred on the screen.
#include <string>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "messagebox_plugin.h"
#include "sk/base/displaytext.h"

namespace {

// A body taller than this share of the screen scrolls, so the buttons always stay on screen.
constexpr double kMaxBodyShare = 0.6;
constexpr int kMaxWidthChars = 70;
constexpr int kSpacing = 12;
// A busy X server may refuse a connection now and then (EAGAIN on connect): a few quick
// retries, so that a transient refusal does not send the box to another frontend.
constexpr int kOpenAttempts = 5;
constexpr unsigned kFirstRetryMicros = 10000;

const char* icon_name(int icon) {
    switch (icon) {
    case SK_GTK_ICON_ERROR:
        return "dialog-error";
    case SK_GTK_ICON_QUESTION:
        return "dialog-question";
    case SK_GTK_ICON_WARNING:
        return "dialog-warning";
    case SK_GTK_ICON_INFORMATION:
        return "dialog-information";
    default:
        return nullptr;
    }
}

// GTK wants UTF-8; the caller's text is 8-bit. The rules every frontend shares decide.
std::string to_utf8(const char* text) {
    return text != nullptr ? sk::text::display_text(text, sk::text::Charset::utf8) : "";
}

int screen_height(GtkWidget* window) {
    GdkDisplay* display = gtk_widget_get_display(window);
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (monitor == nullptr) {
        return 600;
    }
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return area.height;
}

GtkWidget* body_label(const std::string& text) {
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_text(GTK_LABEL(label), text.c_str()); // plain text: no markup, no mnemonics
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(label), kMaxWidthChars);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0F);
    return label;
}

GtkWidget* build(const sk_gtk_box* box) {
    GtkWidget* dialog = gtk_dialog_new();
    GtkWindow* window = GTK_WINDOW(dialog);
    gtk_window_set_title(window, to_utf8(box->caption).c_str());
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_modal(window, TRUE);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
    gtk_container_set_border_width(GTK_CONTAINER(row), kSpacing);
    if (const char* name = icon_name(box->icon)) {
        gtk_window_set_icon_name(window, name);
        GtkWidget* image = gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_DIALOG);
        gtk_widget_set_valign(image, GTK_ALIGN_START);
        gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    }
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_propagate_natural_width(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_scrolled_window_set_propagate_natural_height(GTK_SCROLLED_WINDOW(scroller), TRUE);
    gtk_scrolled_window_set_max_content_height(
        GTK_SCROLLED_WINDOW(scroller), static_cast<int>(screen_height(dialog) * kMaxBodyShare));
    gtk_container_add(GTK_CONTAINER(scroller), body_label(to_utf8(box->text)));
    gtk_box_pack_start(GTK_BOX(row), scroller, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE,
                       0);

    // GTK's own translations of its button labels.
    if (box->yes_no != 0) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), g_dgettext("gtk30", "_No"), GTK_RESPONSE_NO);
        gtk_dialog_add_button(GTK_DIALOG(dialog), g_dgettext("gtk30", "_Yes"), GTK_RESPONSE_YES);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
    } else {
        gtk_dialog_add_button(GTK_DIALOG(dialog), g_dgettext("gtk30", "_OK"), GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    }
    gtk_widget_show_all(row);
    return dialog;
}

// The server mapped the window: the box is on the screen. Said once, however often it maps.
gboolean on_first_map(GtkWidget* dialog, GdkEvent*, gpointer data) {
    g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(on_first_map), data);
    const auto* box = static_cast<const sk_gtk_box*>(data);
    box->opened(box->ctx);
    return FALSE;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int sk_messagebox_gtk_run(const sk_gtk_box* box) {
    // A message box draws nothing with OpenGL; probing for it costs tens of milliseconds at
    // start-up. Someone who set GDK_GL keeps their choice.
    g_setenv("GDK_GL", "disable", FALSE);
    bool open = gtk_init_check(nullptr, nullptr);
    for (int attempt = 1, pause = kFirstRetryMicros; !open && attempt < kOpenAttempts;
         ++attempt, pause *= 2) {
        g_usleep(pause);
        open = gtk_init_check(nullptr, nullptr); // GTK 3 only retries the display open
    }
    if (!open) {
        return -1;
    }
    GtkWidget* dialog = build(box);
    if (box->opened != nullptr) {
        g_signal_connect(dialog, "map-event", G_CALLBACK(on_first_map),
                         const_cast<sk_gtk_box*>(box));
    }
    // A window destroyed from outside (a window manager's or a user's tool) leaves GTK asking
    // the X server about a window that is gone; GDK would end the process on that error and the
    // answer, a No, would be lost. Such errors are ignored while the box is up and taken down.
    GdkDisplay* display = gdk_display_get_default();
    const bool x11 = GDK_IS_X11_DISPLAY(display);
    if (x11) {
        gdk_x11_display_error_trap_push(display);
    }
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    // Take the window off the screen before the caller goes on.
    gtk_widget_destroy(dialog);
    gdk_display_sync(display);
    if (x11) {
        gdk_x11_display_error_trap_pop_ignored(display);
    }
    return response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK ? 1 : 0;
}
