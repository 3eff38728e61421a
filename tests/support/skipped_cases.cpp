/*
 * Collects one "what: why" line per skipped case. At the end these are printed and joined with ";
 * " into one test property, and the result tells whether the skips cover every case.
 */
#include "sk/test/skipped_cases.h"

#include <gtest/gtest.h>

#include <iostream>

namespace table {

void SkippedCases::add(const std::string& what, const std::string& why) {
    lines_.push_back(what + ": " + why);
}

bool SkippedCases::report(std::size_t cases) const {
    if (lines_.empty()) {
        return false;
    }
    std::string joined;
    for (const std::string& line : lines_) {
        std::cout << "skipped case " << line << "\n";
        joined += (joined.empty() ? "" : "; ") + line;
    }
    testing::Test::RecordProperty("skipped_cases", joined);
    return lines_.size() >= cases;
}

} // namespace table
