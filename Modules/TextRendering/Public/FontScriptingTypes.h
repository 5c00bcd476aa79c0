#pragma once
// The layout in which the engine writes a character's record into the managed CharacterInfo (its
// fields in order: index, uv, vert, the advance "width", size, style, flipped).

#include <cstdint>

#include "Runtime/Math/Rect.h"

struct ScriptingCharacterInfo
{
    int32_t index = 0;
    Rectf uv;
    Rectf vert;
    float advance = 0.0f;
    int32_t size = 0;
    int32_t style = 0;
    bool flipped = false;
};
