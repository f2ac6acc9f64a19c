#pragma once

#include "scenes/unfinished_scene.h"

class MorphScene : public UnfinishedScene {};
