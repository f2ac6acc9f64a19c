#pragma once

#include "scenes/unfinished_scene.h"

class RingScene : public UnfinishedScene {};
