#pragma once

#include "scenes/unfinished_scene.h"

class ShipScene : public UnfinishedScene {};
