# profile family: filled in by its owner.
