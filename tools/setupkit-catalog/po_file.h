// What setupkit-catalog needs of GNU gettext's PO library (libgettextpo): its files freed when
// done, and its problems told the kit's way.
#pragma once

#include <gettext-po.h>

#include <memory>
#include <type_traits>

namespace catalog_tool {

struct PoFileFree {
    void operator()(po_file_t file) const { po_file_free(file); }
};
using PoFile = std::unique_ptr<std::remove_pointer_t<po_file_t>, PoFileFree>;

// The handler to pass the library: each problem becomes one line on stderr under the program's
// name ("<file>:<line>: <text>" where it names a place). After a fatal one the program ends
// with exit code 1, as the library asks of its handlers (it must not return); nothing of the
// catalog has been written by then.
po_xerror_handler_t po_reporter();

// How many errors (not warnings) po_reporter has told.
unsigned po_errors_reported();

} // namespace catalog_tool
