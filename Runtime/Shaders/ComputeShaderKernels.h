#pragma once
// The kernels' records live at the device level (Runtime/GfxDevice/ComputeShaderKernels.h), below
// the engine, so the devices read them without including the engine; this header keeps the
// engine's includes working.
#include "Runtime/GfxDevice/ComputeShaderKernels.h"
