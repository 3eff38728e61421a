#pragma once
namespace sk {
// Seconds after which an unanswered prompt closes (SETUPKIT_TIMEOUT); 0 = none.
// Reads the environment once; a bad value is reported once on stderr and means none.
unsigned prompt_timeout_seconds();
} // namespace sk
