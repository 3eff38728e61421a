// Recording stand-ins for everything a prompt program calls outside its own code: the catalog,
// the message box, the event, the wait and the shutdown request. They are linked into the
// program tests in place of the real libraries.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "winapi.h"

namespace rec {

// What the recording catalog answers. A number missing from `texts` leaves the buffer as it
// was. A text of 1,028 bytes or more is written as its first 1,028 bytes with no NUL, as a
// catalog that ignores the buffer's end would (up to the end, not past it).
inline std::map<DWORD, std::string> texts;
// What the recording message box returns.
inline int answer = IDNO;

// Every call in order, e.g. "CatalogSelectModule DSMSG", "CatalogGetText 1602",
// "MessageBoxA", "announce_shutdown 3", "CreateEventA", "WaitForSingleObject 3000",
// "ExitWindowsEx 1 0".
inline std::vector<std::string> calls;

// What the message box was given.
inline HWND owner = nullptr;
inline std::string body;
inline std::string caption;
inline const char* caption_address = nullptr;
inline UINT style = 0;

// What the Yes path was given.
inline bool event_args_as_expected = false; // no attributes, auto-reset, not signalled, unnamed
inline bool waited_on_created_event = false;

// Clears the record and the answers, and g_szPromptText as a fresh process has it.
void reset();

} // namespace rec

// The program under test, described by the test file of each program.
struct ProgramUnderTest {
    const char* module;
    std::vector<DWORD> body; // body numbers in fetch order
    std::size_t body_size;   // bytes of the body buffer
    UINT style;
    int exit_after_yes;
    int exit_otherwise;
    bool shuts_down_after_yes;
    // The body the layout gives for these texts, from the program's layout table.
    std::string (*layout)(const std::vector<std::string>& parts);
    // Body texts and the body they must give, written out.
    std::vector<std::pair<std::vector<std::string>, std::string>> bodies;
};
extern const ProgramUnderTest kProgram;

// Runs the program once, as the process entry would, and returns its exit code.
int run_program();
