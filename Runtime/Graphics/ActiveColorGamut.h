#pragma once
// The unit lives at the device level (Runtime/GfxDevice/ActiveColorGamut.h), below the engine, so the graphics device and its
// backends reach it without including the engine; this header keeps the engine's includes working.
#include "Runtime/GfxDevice/ActiveColorGamut.h"
