# cmdline family: filled in by its owner.
