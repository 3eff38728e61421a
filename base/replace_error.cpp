// The replace errors' category: the same words on both systems.
#include <string>
#include <system_error>

#include "sk/base/replace_file.h"

namespace sk {

namespace {

class ReplaceCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "replace"; }
    std::string message(int value) const override {
        switch (static_cast<replace_error>(value)) {
        case replace_error::not_durable:
            return "replaced, but the change may not survive a power cut";
        case replace_error::not_owner:
            return "owned by another user";
        }
        return "unknown";
    }
};

} // namespace

const std::error_category& replace_category() {
    // Never destroyed: the profile layer saves from an exit handler, which may run after the
    // static objects made since its registration are gone.
    static const ReplaceCategory* const category = new ReplaceCategory;
    return *category;
}

std::error_code make_error_code(replace_error e) {
    return {static_cast<int>(e), replace_category()};
}

} // namespace sk
