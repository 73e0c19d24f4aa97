"""Training pipeline of the DE-BLEED band-gain model."""
