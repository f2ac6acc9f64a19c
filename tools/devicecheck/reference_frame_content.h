#pragma once
// What the reference frame is made of, for every renderer that draws it: the target size, the two
// textures, the backdrop, the torus, the camera and where the two tori stand.

#include <cstdint>
#include <vector>

#include "render/math3d.h"
#include "render/vertex_types.h"

constexpr int kReferenceWidth = 1024, kReferenceHeight = 768;
constexpr int kReferenceTextureSize = 256;
constexpr Vec3 kReferenceLightPosition{0.0f, 210.0f, -300.0f};
constexpr DWORD kReferenceAmbient = 0x20202020;

// Texels as opaque ARGB: the pattern of the backdrop and the additive torus, and the checker of the
// lit torus.
std::uint32_t PatternTexel(int x, int y);
std::uint32_t CheckerTexel(int x, int y);

// The backdrop: a strip of four screen-space vertices covering the target.
void BuildReferenceBackdrop(ScreenVertex (&vertices)[4]);
// The torus as one indexed triangle list.
void BuildReferenceTorus(std::vector<MeshVertex>& vertices, std::vector<WORD>& indices);

Matrix4 ReferenceView();
Matrix4 ReferenceProjection();
Matrix4 LitTorusWorld();
Matrix4 AdditiveTorusWorld();
