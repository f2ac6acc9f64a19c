#pragma once
// The scenes' picture, made for 4:3, on a render target of any shape.

#include "platform/d3d/d3d_types.h"
#include "platform/ddraw/picture_aspect.h"

// The widest picture drawn, in widths of the 4:3 picture of the same height (8:3): as wide as the
// wide backdrops. A target wider than that, or narrower than 4:3, shows the nearest shape between
// black bars.
constexpr int WIDEST_PICTURE = 2;

// Where the picture lies in a target of width × height: all of it, or a centred part of it.
D3DVIEWPORT7 PictureViewport(int width, int height, PictureAspect aspect);

// How many widths of the 4:3 picture of its height a viewport's picture spans: 1 at 4:3, between
// bars and stretched, more for a wider viewport of the wide picture.
float PictureWidening(const D3DVIEWPORT7& viewport, PictureAspect aspect);
