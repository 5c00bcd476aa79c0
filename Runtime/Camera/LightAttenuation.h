#pragma once
// The light falloff curve the renderers and the GI runtime share: the attenuation at a squared
// distance divided by the light's squared range.

// 1 / (1 + 25 d) up to d = 0.64000005, faded linearly to 0 at d = 1, 0 beyond.
float LightAttenuationForSquaredDistance(float d);
