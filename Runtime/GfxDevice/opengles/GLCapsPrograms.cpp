/*
 * Records the uniform buffer limits of the context, in the GL record and as the shared maximum
 * constant buffer size.
 */
#include <algorithm>
#include <cstdint>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

namespace
{
// Clamps the answer to 0..cap, so a reported 72 with a cap of 64 gives 64, and a negative value
// gives 0.
int32_t ReadLimit(const GLEntryPoints& gl, GLenum name, int32_t cap)
{
    if (gl.glGetIntegerv == nullptr)
        return 0;
    GLint value = 0;
    gl.glGetIntegerv(name, &value);
    return std::clamp<int32_t>(value, 0, cap);
}
}  // namespace

// Reads isMali and hasUniformBuffers, so both must be decided before this call.
void DetectGLProgramCaps(const GLEntryPointSet& api, GraphicsCaps& caps, GraphicsCapsGLES& gles)
{
    const GLEntryPoints& gl = api.gl;
    gles.hasFreeBufferTargets = gles.isMali;
    gles.maxUniformBufferBindings =
        gles.hasUniformBuffers ? ReadLimit(gl, GL_MAX_UNIFORM_BUFFER_BINDINGS, 64) : 0;
    gles.maxUniformBlockSize = gles.hasUniformBuffers ? ReadLimit(gl, GL_MAX_UNIFORM_BLOCK_SIZE, INT32_MAX) : 0;
    caps.maxConstantBufferSize = uint32_t(gles.maxUniformBlockSize);
}
