#pragma once

#include "scenes/unfinished_scene.h"

class DevilRingScene : public UnfinishedScene {};
