# app family: filled in by its owner.
