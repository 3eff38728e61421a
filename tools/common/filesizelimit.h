// Writes beyond the process's file-size limit.
#pragma once

// Makes a write past the file-size limit fail with an error the profile layer reports, instead
// of the signal that would otherwise end the process before it can say what went wrong.
void FailWritesPastFileSizeLimit();
