/*
 * Reads the aspect from the current host options at each call.
 */
#include "platform/ddraw/picture_aspect.h"

#include "platform/host/host_options.h"

PictureAspect ChosenPictureAspect() { return CurrentHostOptions().aspect; }
