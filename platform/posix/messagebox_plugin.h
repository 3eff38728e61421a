// The interface between the program and the GTK message box plugin (messagebox-gtk.so), which
// the program opens with dlopen so that it never links GTK itself. Plain C types only.
#pragma once

extern "C" {

enum sk_gtk_icon {
    SK_GTK_ICON_NONE = 0,
    SK_GTK_ICON_ERROR = 1,
    SK_GTK_ICON_QUESTION = 2,
    SK_GTK_ICON_WARNING = 3,
    SK_GTK_ICON_INFORMATION = 4,
};

struct sk_gtk_box {
    const char* caption; // 8-bit text, shown as sk::text::display_text makes it (displaytext.h)
    const char* text;    // the same, line feeds kept
    int yes_no;          // nonzero: Yes and No, Yes the default; zero: OK alone
    int icon;            // an sk_gtk_icon value
    void (*opened)(void* ctx); // called once, when the dialog's window is on the screen
    void* ctx;
};

// Shows the dialog and blocks until it is answered. Returns 1 when the user chose Yes (or OK),
// 0 when the box was dismissed any other way (No, Escape, the window closed), and -1 when no
// display can be opened. If the display connection dies, GDK ends the process: the caller runs this
// in a process of its own.
int sk_messagebox_gtk_run(const struct sk_gtk_box* box);
typedef int (*sk_messagebox_gtk_run_fn)(const struct sk_gtk_box* box);
}

#define SK_MESSAGEBOX_GTK_SYMBOL "sk_messagebox_gtk_run"
#define SK_MESSAGEBOX_GTK_FILE "messagebox-gtk.so"
