#pragma once

#include "scenes/unfinished_scene.h"

class TunnelScene : public UnfinishedScene {};
