// See prompt_timeout.h.
#include "prompt_timeout.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "sk/base/diag.h"

namespace sk {
namespace {

// The longest time-out whose milliseconds still fit a signed 32-bit count, the unit both
// systems' waits take.
constexpr unsigned kMaxSeconds = 2147483;

// Seconds in text, or 0 with why set when the text is not plain decimal digits in range.
unsigned parse_seconds(std::string_view text, const char*& why) {
    unsigned long long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            why = "is not a whole number of seconds";
            return 0;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > kMaxSeconds) {
            why = "is more than 2147483 seconds";
            return 0;
        }
    }
    return static_cast<unsigned>(value);
}

unsigned read_timeout() {
    const char* value = std::getenv("SETUPKIT_TIMEOUT");
    if (value == nullptr || *value == '\0') {
        return 0; // empty is unset, as for the kit's other variables
    }
    const char* why = nullptr;
    const unsigned seconds = parse_seconds(value, why);
    if (why != nullptr) {
        report(std::string("SETUPKIT_TIMEOUT: \"") + value + "\" " + why +
               "; prompts wait without a time-out");
    }
    return seconds;
}

} // namespace

unsigned prompt_timeout_seconds() {
    static const unsigned seconds = read_timeout();
    return seconds;
}

} // namespace sk
