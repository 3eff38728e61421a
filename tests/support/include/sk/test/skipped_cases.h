// A table's record of the cases this machine cannot set up (a file system without extended
// attributes, no root): each such case is skipped alone, the others still run, and the test
// names the skipped ones at its end. Only a table none of whose cases ran is skipped as a whole:
//
//   table::SkippedCases skipped;
//   for (const Case& c : cases) {
//       if (!c.prepare()) {
//           skipped.add(c.what, "the file system holds no ACLs");
//           continue;
//       }
//       ...
//   }
//   if (skipped.report(std::size(cases))) {
//       GTEST_SKIP() << "no case of this table can be set up here";
//   }
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace table {

class SkippedCases {
  public:
    void add(const std::string& what, const std::string& why);

    // Prints one line per skipped case and records them with the test's result (the property
    // "skipped_cases" of a --gtest_output report). True when all of the table's cases were
    // skipped.
    bool report(std::size_t cases) const;

  private:
    std::vector<std::string> lines_;
};

} // namespace table
