// The argument text that a program's WinMain receives, formed from a whole command line the way
// the Windows program start-up forms it. The Windows build applies it to GetCommandLineA(); on
// POSIX the entry joins argv instead, so nothing there needs it yet, but it is kept and tested
// on every system so both builds share one definition.
#pragma once

// Tells whether a byte leads a double-byte character in the ANSI code page in use.
using LeadBytePredicate = bool (*)(unsigned char byte);

// Returns a pointer into command_line where the argument text begins, after the program name:
//  - a command line that starts with a double quote holds the program name up to the next
//    double quote, which is skipped with it; a byte for which is_lead_byte answers true takes the
//    byte after it into the name, so the trail byte of a double-byte character never closes it.
//    Without a closing quote the name runs to the end of the text.
//  - otherwise the program name runs up to the first byte of value 32 or less (so it is empty
//    when the first byte is a blank or a control character); bytes of 128 and above belong to it.
//  - every byte of value 1 to 32 after the name is skipped.
// The result may start straight after a closing quote with no blank in between, and points at
// the terminating NUL when nothing follows. is_lead_byte may be null: no byte leads a pair (the
// default on POSIX, where text is never a double-byte code page). command_line must not be null.
const char* argument_text(const char* command_line, LeadBytePredicate is_lead_byte = nullptr);

// The same for a writable command line; the result points into it.
inline char* argument_text(char* command_line, LeadBytePredicate is_lead_byte = nullptr) {
    const char* text = argument_text(static_cast<const char*>(command_line), is_lead_byte);
    return command_line + (text - command_line);
}
