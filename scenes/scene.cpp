#include "scenes/scene.h"

Scene::Scene() : device(nullptr) {}

Scene::~Scene() { device = nullptr; }

int Scene::LoadMeshes() { return 0; }

int Scene::LoadSplines() { return 0; }
