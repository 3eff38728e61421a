// Extended attributes (ACLs among them) carried from a file to the new file that replaces it.
#pragma once

#include <system_error>

namespace sk {

// Gives the file open as to every extended attribute the file open as from holds, with the same
// value, and takes from it those from lacks (an ACL inherited from the directory's default, say),
// so that the replacement grants what the original granted and nothing more. Attributes of the
// security namespace that from lacks are left alone: the system gives them to every new file.
// Call it after the last write and change of owner (both clear security.capability) and before
// the mode is set (setting an ACL may clear the setgid bit). Fails with the system's code for the
// first attribute that could not be read or given (EPERM, say, for one only root may set): the
// replacement must then not go ahead, or the attribute would be lost. The attribute named keep
// is neither copied nor taken away (the mark of a temporary file). changed tells whether to
// was given or had taken away any attribute (its mode then may have changed with an ACL).
std::error_code copy_attributes(int from, int to, const char* keep, bool& changed);

} // namespace sk
