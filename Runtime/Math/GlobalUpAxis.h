#pragma once
// The engine's up axis in world space: the billboard orientation and the camera and transform code
// that need "up" without a reference object use it.

#include "Runtime/Math/Vector3.h"

inline constexpr Vector3f GlobalUpAxis{0.0f, 1.0f, 0.0f};
