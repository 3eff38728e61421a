// The GTK message box: caption as the window title, the body as plain text with its line
// breaks, an icon beside it, OK or No/Yes with Yes the default and holding the keyboard focus,
// centred on the screen, laid out in the direction of the language it speaks.
#include "dialog.h"

#include <cmath>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include "direction.h"
#include "sk/base/displaytext.h"
#include "wrap.h"

namespace sk::gtk {

namespace {

// A body taller than this share of the screen scrolls, so the buttons always stay on screen.
constexpr double kMaxBodyShare = 0.6;
constexpr int kMaxWidthChars = 70;
constexpr int kSpacing = 12;
// A busy X server may refuse a connection now and then (EAGAIN on connect): a few quick
// retries, so that a transient refusal does not send the box to another frontend.
constexpr int kOpenAttempts = 5;
constexpr unsigned kFirstRetryMicros = 10000;
// The response a time-out gives; GTK's own are negative.
constexpr gint kResponseTimedOut = 1;

// GTK wants UTF-8; the caller's text is 8-bit. The rules every frontend shares decide.
std::string to_utf8(const std::string& text) {
    return sk::text::display_text(text, sk::text::Charset::utf8);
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
    // A word wider than a line is broken where it must be. GTK measures the narrowest a label
    // can be by laying it out at width 0, where that mode breaks after every character: a sixth
    // of the box's start-up work for a few paragraphs. Where no word can be that wide, breaking
    // at words alone gives the same lines.
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), words_fit_lines(text, kMaxWidthChars)
                                                       ? PANGO_WRAP_WORD
                                                       : PANGO_WRAP_WORD_CHAR);
    gtk_label_set_max_width_chars(GTK_LABEL(label), kMaxWidthChars);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0F); // the start of the line: right in Hebrew
    gtk_label_set_yalign(GTK_LABEL(label), 0.0F);
    return label;
}

GtkWidget* body_row(GtkWidget* dialog, const Box& box) {
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
    gtk_container_set_border_width(GTK_CONTAINER(row), kSpacing);
    if (!box.icon.empty()) {
        GtkWidget* image = gtk_image_new_from_icon_name(box.icon.c_str(), GTK_ICON_SIZE_DIALOG);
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
    gtk_container_add(GTK_CONTAINER(scroller), body_label(to_utf8(box.text)));
    gtk_box_pack_start(GTK_BOX(row), scroller, TRUE, TRUE, 0);
    gtk_widget_show_all(row);
    return row;
}

// The dialog and what its time-out needs while it runs.
struct Running {
    const Box* box = nullptr;
    GtkWidget* dialog = nullptr;
    GtkWidget* dismiss = nullptr; // the button a time-out stands for: No, or OK
    std::string dismiss_label;
    gint64 deadline = 0; // monotonic microseconds; 0 until the window is shown
    guint tick = 0;
    const std::function<void()>* shown = nullptr;
};

GtkWidget* build(Running* run) {
    const Box& box = *run->box;
    GtkWidget* dialog = gtk_dialog_new();
    GtkWindow* window = GTK_WINDOW(dialog);
    gtk_window_set_title(window, to_utf8(box.caption).c_str());
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window, FALSE);
    gtk_window_set_modal(window, TRUE);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))),
                       body_row(dialog, box), TRUE, TRUE, 0);

    // GTK's own translations of its button labels.
    const gint chosen = box.yes_no ? GTK_RESPONSE_YES : GTK_RESPONSE_OK;
    if (box.yes_no) {
        run->dismiss_label = g_dgettext("gtk30", "_No");
        run->dismiss =
            gtk_dialog_add_button(GTK_DIALOG(dialog), run->dismiss_label.c_str(), GTK_RESPONSE_NO);
    }
    GtkWidget* default_button = gtk_dialog_add_button(
        GTK_DIALOG(dialog), g_dgettext("gtk30", box.yes_no ? "_Yes" : "_OK"), chosen);
    if (!box.yes_no) {
        run->dismiss_label = g_dgettext("gtk30", "_OK");
        run->dismiss = default_button;
    }
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), chosen);
    // Enter and Space answer with the default, as in other dialogs; without this the focus
    // would go to the scrolled body.
    gtk_widget_grab_focus(default_button);
    run->dialog = dialog;
    return dialog;
}

// Shows the seconds left on the button a time-out stands for; at the end, closes the box.
gboolean on_tick(gpointer data) {
    auto* run = static_cast<Running*>(data);
    const gint64 left_us = run->deadline - g_get_monotonic_time();
    if (left_us <= 0) {
        run->tick = 0;
        gtk_dialog_response(GTK_DIALOG(run->dialog), kResponseTimedOut);
        return G_SOURCE_REMOVE;
    }
    const auto seconds = static_cast<long long>(std::ceil(static_cast<double>(left_us) / 1e6));
    const std::string label = run->dismiss_label + " (" + std::to_string(seconds) + ")";
    gtk_button_set_label(GTK_BUTTON(run->dismiss), label.c_str());
    // The next call when the shown number changes.
    const gint64 until_next = left_us - (seconds - 1) * G_USEC_PER_SEC;
    run->tick = g_timeout_add(static_cast<guint>((until_next + 999) / 1000), on_tick, run);
    return G_SOURCE_REMOVE;
}

// The server mapped the window: the box is on the screen. Said once, however often it maps;
// the time-out runs from here, since nobody could answer before.
gboolean on_first_map(GtkWidget* dialog, GdkEvent*, gpointer data) {
    g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(on_first_map), data);
    auto* run = static_cast<Running*>(data);
    (*run->shown)();
    // The window manager's icon for the window: loading it at every size the manager may ask
    // for costs more than the rest of the box, and nobody waits for it to see the box.
    if (!run->box->icon.empty()) {
        gtk_window_set_icon_name(GTK_WINDOW(dialog), run->box->icon.c_str());
    }
    if (run->box->timeout > 0) {
        run->deadline = g_get_monotonic_time() + G_USEC_PER_SEC * run->box->timeout;
        on_tick(run);
    }
    return FALSE;
}

bool open_display() {
    // A message box draws nothing with OpenGL; probing for it costs tens of milliseconds at
    // start-up. Someone who set GDK_GL keeps their choice.
    g_setenv("GDK_GL", "disable", FALSE);
    bool open = gtk_init_check(nullptr, nullptr);
    for (int attempt = 1, pause = kFirstRetryMicros; !open && attempt < kOpenAttempts;
         ++attempt, pause *= 2) {
        g_usleep(pause);
        open = gtk_init_check(nullptr, nullptr); // GTK 3 only retries the display open
    }
    if (open) {
        // The font configuration loads on a thread of its own once the font map exists, and
        // the first text laid out waits for it. Made now rather than there, it loads while GTK
        // reads its theme.
        pango_cairo_font_map_get_default();
    }
    return open;
}

} // namespace

Outcome run_dialog(const Box& box, const std::function<void()>& shown) {
    if (!open_display()) {
        return Outcome::no_display;
    }
    // GTK takes the direction from its own translation, which needs the locale installed; the
    // box follows the language its texts are chosen by, installed or not.
    gtk_widget_set_default_direction(right_to_left(message_language()) ? GTK_TEXT_DIR_RTL
                                                                       : GTK_TEXT_DIR_LTR);
    Running run;
    run.box = &box;
    run.shown = &shown;
    GtkWidget* dialog = build(&run);
    g_signal_connect(dialog, "map-event", G_CALLBACK(on_first_map), &run);
    // A window destroyed from outside (a window manager's or a user's tool) leaves GTK asking
    // the X server about a window that is gone; GDK would end the process on that error and the
    // answer, a No, would be lost. Such errors are ignored while the box is up and taken down.
    GdkDisplay* display = gdk_display_get_default();
    const bool x11 = GDK_IS_X11_DISPLAY(display);
    if (x11) {
        gdk_x11_display_error_trap_push(display);
    }
    gint response = gtk_dialog_run(GTK_DIALOG(dialog));
    if (run.tick != 0) {
        g_source_remove(run.tick);
    }
    // Take the window off the screen before the caller goes on.
    gtk_widget_destroy(dialog);
    gdk_display_sync(display);
    if (x11) {
        gdk_x11_display_error_trap_pop_ignored(display);
    }
    switch (response) {
    case GTK_RESPONSE_YES:
    case GTK_RESPONSE_OK:
        return Outcome::chosen;
    case kResponseTimedOut:
        return Outcome::timed_out;
    default:
        return Outcome::dismissed;
    }
}

} // namespace sk::gtk
