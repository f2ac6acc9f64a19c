#pragma once
// The interface every scene of the demo implements, and the members they share.

#include <cstdint>

#include "platform/d3d/d3d_device.h"
#include "render/math3d.h"
#include "render/vertex_types.h"

class Scene {
 public:
  Scene();
  virtual ~Scene();

  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // Takes the device, sets the states the scene draws with and its first transforms; returns 1.
  virtual int Activate(IDirect3DDevice7* device) = 0;
  // Advances the scene to the application time (seconds) and sets the new view.
  // Takes a new device under a running scene (the display was opened again, with the states the
  // old device had) and remakes what the scene made from the old one, keeping its clocks,
  // camera and motion where they are, and fits the projection to the new display's shape; returns 1.
  virtual int Reattach(IDirect3DDevice7* newDevice);
  virtual int Update(float time) = 0;
  virtual int Render() = 0;
  virtual int LoadMeshes();
  virtual int LoadSplines();
  // Environment-map texture coordinates from the normals, seen through the device's current
  // world and view transforms.
  virtual int ApplySphereMap(MeshVertex* vertices, std::uint32_t count);

 protected:
  // world = identity, view from the camera, projection over a quarter turn; all three handed
  // to the device.
  void SetStartTransforms(float farPlane);
  // view from the camera, handed to the device.
  void SetViewFromCamera();
  // Clears target and depth and begins the scene; false when the frame must not be drawn.
  bool BeginFrame();

  Matrix4 world;
  Matrix4 view;
  Matrix4 projection;
  Vec3 eye;
  Vec3 target;
  Vec3 up;
  IDirect3DDevice7* device;  // not owned

 private:
  float projectionFarPlane;  // 0 until SetStartTransforms
};

// Blends the positions and normals of a and b into destination: t·a + (1 − t)·b.
void MorphVertices(MeshVertex* destination, const MeshVertex* a, const MeshVertex* b, std::uint32_t count,
                   float t);
