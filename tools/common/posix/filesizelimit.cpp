#include "filesizelimit.h"

#include <csignal>

void FailWritesPastFileSizeLimit() {
    // Ignored, SIGXFSZ turns into EFBIG from write(), which the flush turns into a failure.
    std::signal(SIGXFSZ, SIG_IGN);
}
