# messagebox family: filled in by its owner.
