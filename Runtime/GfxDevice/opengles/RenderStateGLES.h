#pragma once
// The OpenGL ES device's state objects: one immutable object per distinct engine description,
// holding the description and its GL form. The engine keeps them by pointer and compares them by
// pointer; only the fields that differ from the applied object reach GL.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/GLApi.h"

struct BlendTargetGLES
{
    GLenum srcColor = GL_ONE;
    GLenum dstColor = GL_ZERO;
    GLenum srcAlpha = GL_ONE;
    GLenum dstAlpha = GL_ZERO;
    GLenum colorOp = GL_FUNC_ADD;
    GLenum alphaOp = GL_FUNC_ADD;
    // Bit 0: a min or max operation; bit 1: an advanced equation.
    uint16_t opKind = 0;
    uint8_t writeMask = 0xF;  // R 8, G 4, B 2, A 1

    bool SameFactors(const BlendTargetGLES& o) const
    {
        return srcColor == o.srcColor && dstColor == o.dstColor && srcAlpha == o.srcAlpha && dstAlpha == o.dstAlpha;
    }
    bool SameOps(const BlendTargetGLES& o) const { return colorOp == o.colorOp && alphaOp == o.alphaOp; }
};

struct BlendStateGLES
{
    GfxBlendState desc;
    BlendTargetGLES target[kMaxSupportedRenderTargets];
    bool blendEnabled = false;
    // The targets differ, so each is set with the per-target entry points.
    bool separateTargets = false;
    bool alphaToCoverage = false;
};

struct DepthStateGLES
{
    GfxDepthState desc;
    GLenum func = GL_ALWAYS;
};

struct RasterStateGLES
{
    GfxRasterState desc;
};

// The GL forms of the engine descriptions.
BlendStateGLES TranslateBlendState(const GfxBlendState& desc);
DepthStateGLES TranslateDepthState(const GfxDepthState& desc);
StencilStateGLES TranslateDepthStencilState(const GfxStencilState& desc);
