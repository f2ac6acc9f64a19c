#pragma once

#include "scenes/unfinished_scene.h"

class OpeningScene : public UnfinishedScene {};
