#pragma once

#include "scenes/unfinished_scene.h"

class HengeScene : public UnfinishedScene {};
