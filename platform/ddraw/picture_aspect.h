#pragma once
// How pictures made for 4:3 meet a mode of another shape. Every mode the original display offered
// was 4:3, so a program could take a mode's shape for its picture's; the viewer says what a wider
// or narrower mode shows instead.

enum class PictureAspect {
  Wide,         // the 4:3 picture's proportions, with more of the scene to the sides
  FourByThree,  // the 4:3 picture, centred between black bars
  Stretch,      // the 4:3 picture stretched over the whole mode
};

// The choice this run was started with; Wide unless the host was told otherwise.
PictureAspect ChosenPictureAspect();
