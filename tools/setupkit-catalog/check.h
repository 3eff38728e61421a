// setupkit-catalog check: every problem of a catalog that an author or a translator can mend.
#pragma once

#include <string>
#include <vector>

namespace catalog_tool {

// The problems of the catalog in dir, one line each: the base modules in byte order of their
// names, then each language folder in byte order with its modules. Empty for a clean catalog.
std::vector<std::string> check_catalog(const std::string& dir);

} // namespace catalog_tool
