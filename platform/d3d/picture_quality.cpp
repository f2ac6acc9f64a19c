/*
 * Passes on the host's current antialiasing and anisotropy options.
 */
#include "platform/d3d/picture_quality.h"

#include "platform/host/host_options.h"

int ChosenAntialiasSamples() { return CurrentHostOptions().antialias; }

int ChosenAnisotropy() { return CurrentHostOptions().anisotropy; }
