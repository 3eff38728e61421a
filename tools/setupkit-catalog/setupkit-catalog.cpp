// setupkit-catalog: checks a message catalog, shows a prompt's texts as a language gets them,
// and carries translations to and from PO files (commands.h).
#include "commands.h"

int main(int argc, char** argv) {
    return catalog_tool::run(argc, argv);
}
