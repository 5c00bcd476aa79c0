#pragma once
// The engine side of the scripting calls on materials that do more than forward: activating a pass
// for immediate drawing with its range and quality checks, copying properties from a material that
// may be missing, and the record of what immediate drawing uses afterwards (the shader whose pass was
// set and the state that set-up produced).
//
// Threads: main thread (the thread recording rendering commands).

#include <cstdint>

class Material;
class Shader;

// Activates pass `pass` of the material's active sub-shader on the current device for immediate
// drawing. A pass outside the list logs "Trying to access pass %d, but material '%s' subshader (0)
// has only %d valid passes." and answers false; a pass that needs soft vegetation answers false
// without a message while the current quality level has it off; without a device, false. Otherwise
// the shader is recorded as the immediate-mode shader and the set-up's state as the current pass
// state; true unless the set-up produced no state.
bool MaterialSetPassChecked(Material& material, int pass);

// The active sub-shader of the material's shader (the error shader when it has none); 0 without one.
int MaterialActiveSubShaderIndex(const Material& material);

// A null source logs "Trying to copy properties from null material." and changes nothing; otherwise
// the destination takes the source's saved properties, property sheet and keywords.
void MaterialCopyPropertiesChecked(Material& destination, Material* source);

// What the last MaterialSetPassChecked recorded: the shader's instance ID (0 none) and the pass
// state (-1 none).
struct ImmediateModePassState
{
    int32_t shaderInstanceID = 0;
    int32_t passState = -1;
};
const ImmediateModePassState& GetImmediateModePassState();
void ResetImmediateModePassState();
// A shader whose runtime form goes: when the record names it, its pass state becomes -1 (the
// shader stays named) so immediate drawing no longer uses a pass of the freed form.
void ImmediateModeForgetShader(int32_t shaderInstanceID);
