#pragma once
// BlitProgramGLES: a small GL program made from GLSL text at run time that draws one texture over
// the current viewport as a single triangle covering the clip square, optionally converting linear
// colour to sRGB (c * 12.92 below 0.00313, else 1.055 * c^0.41666 - 0.055). It carries its own
// vertex and index buffers and its own state objects, so drawing it does not depend on the state
// the engine left. Programs and buffers belong to the context that made them.

#include <cstdint>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"

class GfxDeviceGLES;

struct BlitProgramGLES
{
    GLuint program = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLint texLocation = -1;
    GLint uvOffsetAndScaleLocation = -1;
    const DeviceDepthState* depth = nullptr;
    const DeviceStencilState* stencil = nullptr;
    const DeviceBlendState* blend = nullptr;
    const DeviceRasterState* raster = nullptr;
};

// The shader text of stage 0 (vertex) or 4 (fragment) for a context level.
std::string BlitShaderText(GLContextLevel level, int stage, bool keepAlpha, bool toSRGB);

// Builds the program when the record has none; answers whether it has one (a shader that does
// not compile or a program that does not link is logged and leaves the record empty).
bool CreateBlitProgram(BlitProgramGLES& record, GfxDeviceGLES& device, bool keepAlpha, bool toSRGB);
void DestroyBlitProgram(BlitProgramGLES& record, GfxDeviceGLES& device);
// Draws `texture` with uvOffsetAndScale (0, 0, 1, 1). A texture id without a record (or outside
// the table, logged) draws nothing.
void Blit(BlitProgramGLES& record, GfxDeviceGLES& device, TextureID texture);
void BlitScaled(BlitProgramGLES& record, GfxDeviceGLES& device, TextureID texture, const float uvOffsetAndScale[4]);
// Copies the rectangle (srcX, srcY, srcW, srcH) of a srcWidth x srcHeight texture into the
// viewport rectangle, leaving viewport and scissor as they were.
void BlitRect(BlitProgramGLES& record, GfxDeviceGLES& device, int srcWidth, int srcHeight, TextureID texture,
              int srcX, int srcY, int srcW, int srcH, int viewportX, int viewportY, int viewportW, int viewportH);
// The uvOffsetAndScale BlitRect uses.
void BlitRectUV(int srcWidth, int srcHeight, int srcX, int srcY, int srcW, int srcH, float out[4]);
