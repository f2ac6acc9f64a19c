#pragma once

#include "scenes/unfinished_scene.h"

class ParticleScene : public UnfinishedScene {};
