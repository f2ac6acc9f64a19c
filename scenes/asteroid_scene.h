#pragma once

#include "scenes/unfinished_scene.h"

class AsteroidScene : public UnfinishedScene {};
