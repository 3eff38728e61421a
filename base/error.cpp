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
    // Never destroyed: the profile layer saves from an exit handler, which may run after the
    // static objects made since its registration are gone.
    static const RaceCategory* const category = new RaceCategory;
    return *category;
}

std::error_code make_error_code(race_error e) {
    return {static_cast<int>(e), race_category()};
}

} // namespace sk
