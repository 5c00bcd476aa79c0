#pragma once
// The worlds collection lives with the level assets (Game/Board), below the screens that show it.
#include "Game/Board/LevelSelectData.h"
