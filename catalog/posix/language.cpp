// The language list on POSIX: the environment, read as gettext reads it.
#include <cstdlib>

#include "language.h"

namespace catalog {

std::vector<std::string> preferred_languages() {
    LanguageEnvironment env;
    env.language = std::getenv("LANGUAGE");
    env.lc_all = std::getenv("LC_ALL");
    env.lc_messages = std::getenv("LC_MESSAGES");
    env.lang = std::getenv("LANG");
    return languages_from_environment(env);
}

} // namespace catalog
