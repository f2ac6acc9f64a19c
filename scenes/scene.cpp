#include "scenes/scene.h"

#include "scenes/scene_steps.h"

// A scene updated or drawn before it is first activated still hands the device sound matrices
// and a camera that BuildLookAt accepts.
Scene::Scene()
    : world(IDENTITY_MATRIX),
      view(IDENTITY_MATRIX),
      projection(IDENTITY_MATRIX),
      eye(0.0f, 0.0f, -1.0f),
      target(0.0f, 0.0f, 0.0f),
      up(0.0f, 1.0f, 0.0f),
      device(nullptr),
      projectionFarPlane(0.0f) {}

Scene::~Scene() { device = nullptr; }

int Scene::Reattach(IDirect3DDevice7* newDevice) {
  device = newDevice;
  // The new display may have another shape (a window made wider); the projection follows it.
  if (projectionFarPlane > 0.0f) {
    BuildProjection(projection, SCENE_FIELD_OF_VIEW, ProjectionAspect(device), 1.0f, projectionFarPlane);
    device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
  }
  return 1;
}

int Scene::LoadMeshes() { return 0; }

int Scene::LoadSplines() { return 0; }

void Scene::SetStartTransforms(float farPlane) {
  SetIdentity(world);
  BuildLookAt(view, eye, target, up);
  projectionFarPlane = farPlane;
  BuildProjection(projection, SCENE_FIELD_OF_VIEW, ProjectionAspect(device), 1.0f, farPlane);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
  device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
  device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
}

void Scene::SetViewFromCamera() {
  BuildLookAt(view, eye, target, up);
  device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
}

// The clear is issued even when BeginScene then fails. Only a true result obliges the caller to
// finish with EndScene.
bool Scene::BeginFrame() {
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  return SUCCEEDED(device->BeginScene());
}
