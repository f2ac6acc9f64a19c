#pragma once
// Steps that several scenes take word for word: their transforms, camera tracks, blocks of
// device states and the picture behind them.

#include <initializer_list>
#include <memory>

#include "assets/camera_spline.h"
#include "platform/d3d/d3d_device.h"
#include "render/math3d.h"
#include "render/picture_frame.h"
#include "render/vertex_types.h"

constexpr float SCENE_FIELD_OF_VIEW = 3.14159265f * 0.25f;  // 0.7853982 in single precision

// world = S × R × T, built as R × T and then S × (R × T).
void ComposeWorld(Matrix4& world, const Vec3& scale, const Matrix4& rotation, const Vec3& translation);

// Creates the three tracks of a camera path and reads them from the embedded resources.
void LoadCameraTracks(const char* positionName, const char* targetName, const char* upName,
                      std::unique_ptr<CameraSpline>& positionSpline, std::unique_ptr<CameraSpline>& targetSpline,
                      std::unique_ptr<CameraSpline>& upSpline);
// The point of a track at time t; a track that was never loaded gives (0, 0, 0).
Vec3 EvaluateTrack(const std::unique_ptr<CameraSpline>& spline, float t);

// Bilinear filtering on stage 0.
void SetLinearFiltering(IDirect3DDevice7* device);
// Dithered, depth-tested, perspective-correct, opaque drawing with the given culling.
void SetDepthTestedStates(IDirect3DDevice7* device, DWORD cullMode);
// Lighting as asked, depth testing, no blending yet but additive factors ready for it.
void SetAdditiveReadyStates(IDirect3DDevice7* device, BOOL lighting);
// Stage 0 gives the texture colour alone: what lighting computes does not reach the pixel.
void SetTextureColourOnly(IDirect3DDevice7* device);

// How many widths of a 4:3 picture the device's viewport shows (render/picture_frame.h): 1 at 4:3.
float ViewportWidening(IDirect3DDevice7* device);
// The projection's aspect factor for the device's viewport: 1 at 4:3; below 1 for a wider
// viewport, which sees the same height of the scene and more of it to the sides.
float ProjectionAspect(IDirect3DDevice7* device);

// A picture drawn behind a whole scene, and what a viewport wider than 4:3 shows of it.
struct BackdropPicture {
  const char* name;      // the 4:3 picture
  const char* wideName;  // the same picture WIDEST_PICTURE times as wide around it, or null when it repeats across
};
constexpr BackdropPicture ECLIPSE_BACKDROP{"Devil1.bmp", "Devil1w.bmp"};
constexpr BackdropPicture NEBULA_BACKDROP{"Image12.bmp", "Image12w.bmp"};
constexpr BackdropPicture GLASS_BACKDROP{"Glass.bmp", nullptr};

// Four screen vertices covering the device's viewport, first row at the top: the whole picture at
// 4:3, its middle stretch as wide as the viewport when wider, in the picture's own proportions.
void FillBackdropQuad(IDirect3DDevice7* device, ScreenVertex (&quad)[4], const BackdropPicture& picture);
void DrawBackdropQuad(IDirect3DDevice7* device, const ScreenVertex (&quad)[4], const BackdropPicture& picture);

// The least of the vertex counts of a morph's arrays: the blend never runs past the shortest.
DWORD SmallestCount(std::initializer_list<DWORD> counts);
