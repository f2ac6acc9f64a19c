#pragma once

#include "scenes/unfinished_scene.h"

class LogoScene : public UnfinishedScene {};
