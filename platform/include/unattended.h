// Answers given without the user: SETUPKIT_ANSWER, which an installer running without a user
// sets so that no box is shown, a box that nobody answered within SETUPKIT_TIMEOUT, and a box
// that could not be shown at all. The same rules and words on both sides.
#pragma once

#include "winapi.h"

namespace sk {

// When SETUPKIT_ANSWER is set and not empty, answers the box of the given caption and style
// (MessageBoxA's) without showing it and returns true with *answer set: IDYES or IDNO for a
// Yes/No box, IDOK for any other. "yes" and "no" (in any case) answer; any other value is
// reported and counts as not Yes. Either way one line on stderr names the caption and the
// answer, so that a log shows what was decided. Returns false when the variable is unset.
bool unattended_answer(LPCSTR caption, UINT style, int* answer);

// The answer of a box of the given caption and style that closed itself unanswered after
// prompt_timeout_seconds() (SETUPKIT_TIMEOUT): IDNO for a Yes/No box, IDOK for any other, said
// on stderr in one line with the caption.
int timed_out_answer(LPCSTR caption, UINT style);

// The answer of a box of the given caption that could not be shown at all (no display, and on
// POSIX no terminal either): 0, as MessageBoxA's failure, which counts as not Yes. Said on stderr
// in one line with the caption, the same line on both systems.
int not_shown_answer(LPCSTR caption);

} // namespace sk
