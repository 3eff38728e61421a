# shutdown family: filled in by its owner.
