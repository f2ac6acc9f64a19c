#pragma once
// What the viewer asked of the devices beyond the program's own states: samples per pixel for
// smoother edges, and a texture filter sharper at grazing angles.

// 0 (one sample per pixel), 2, 4 or 8; each device draws with that many or the most it can.
int ChosenAntialiasSamples();
// 0 keeps the scenes' own anisotropy; otherwise the hardware device's filter uses this many
// samples where its GL offers anisotropic filtering.
int ChosenAnisotropy();
