#pragma once
// The colour conversions of the GI runtime's inputs (the environment, lights and material
// colours): sRGB gamma to linear and back per channel. Values above 1 (HDR colours) take the
// plain 2.2 power; 1 maps to exactly 1. Any thread.

float GammaToLinear(float value);
float LinearToGamma(float value);
