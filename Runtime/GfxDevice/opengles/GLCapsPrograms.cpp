#include <algorithm>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

namespace
{
int32_t ReadLimit(const GLEntryPoints& gl, GLenum name, int32_t cap)
{
    if (gl.glGetIntegerv == nullptr)
        return 0;
    GLint value = 0;
    gl.glGetIntegerv(name, &value);
    return std::clamp<int32_t>(value, 0, cap);
}
}  // namespace

void DetectGLProgramCaps(const GLEntryPointSet& api, GraphicsCaps& caps, GraphicsCapsGLES& gles)
{
    const GLEntryPoints& gl = api.gl;
    gles.hasFreeBufferTargets = gles.isMali;
    gles.hasHighpFloatInFragment = true;
    if (gles.level == kGLContextLevelES20 && gl.glGetShaderPrecisionFormat != nullptr)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        gl.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        gles.hasHighpFloatInFragment = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    gles.maxUniformBufferBindings =
        gles.hasUniformBuffers ? ReadLimit(gl, GL_MAX_UNIFORM_BUFFER_BINDINGS, 64) : 0;
    const bool compute = (gles.shaderCaps & 0x4000) != 0;
    (void)caps;
    gles.maxShaderStorageBufferBindings = compute ? ReadLimit(gl, GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 24) : 0;
    gles.maxAtomicCounterBufferBindings = compute ? ReadLimit(gl, GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS, 8) : 0;
}
