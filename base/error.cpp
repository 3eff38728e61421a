// The race errors' category (see error.h).
#include "sk/base/error.h"

#include <string>

namespace sk {

namespace {

class RaceCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "race"; }
    std::string message(int /*value*/) const override { return "changed while it was looked up"; }
};

} // namespace

const std::error_category& race_category() {
    // Never destroyed: the profile operations save at exit, after static destructors may have
    // begun, and compare the save's error with this category's codes.
    static const auto* const category = new RaceCategory;
    return *category;
}

std::error_code make_error_code(race_error e) {
    return {static_cast<int>(e), race_category()};
}

} // namespace sk
