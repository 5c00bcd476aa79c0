#pragma once
// The mappings from the engine's state enumerations to GL enumerants that the render state needs:
// capabilities (the bits of the state cache's enabled set), blend factors and operations, compare
// functions and stencil operations. A code outside its table maps to the table's harmless value
// (GL_ONE, GL_FUNC_ADD, GL_ALWAYS, GL_KEEP), so state read from data can never index past a table.

#include <cstdint>

#include <GLES3/gl32.h>

// Capabilities the state cache tracks, as bit numbers of its enabled set.
enum GLCapability : uint8_t
{
    kGLCapBlend = 0,
    kGLCapCullFace = 1,
    kGLCapDebugOutput = 2,
    kGLCapDebugOutputSynchronous = 3,
    kGLCapDepthTest = 4,
    kGLCapDither = 5,
    kGLCapFramebufferSRGB = 6,
    kGLCapLineSmooth = 7,
    kGLCapMultisample = 8,
    kGLCapPolygonOffsetFill = 9,
    kGLCapPolygonOffsetLine = 10,
    kGLCapRasterizerDiscard = 11,
    kGLCapSampleAlphaToCoverage = 12,
    kGLCapScissorTest = 13,
    kGLCapStencilTest = 14,
    kGLCapTextureCubeMapSeamless = 15,
    kGLCapProgramPointSize = 16,
    kGLCapDepthClamp = 17,
    kGLCapabilityCount = 18,
};

// The engine's blend factors 0..10, operations 0..35 (0..4 arithmetic, 5..20 logic, 21..35
// advanced), compare functions 0..8 (0 is "disabled", tested as always) and stencil operations 0..7.
inline constexpr int kBlendFactorCount = 11;
inline constexpr int kBlendOpCount = 36;
inline constexpr int kCompareFunctionCount = 9;
inline constexpr int kStencilOpCount = 8;
inline constexpr int kBlendOpMin = 3;
inline constexpr int kBlendOpMax = 4;
inline constexpr int kBlendOpFirstAdvanced = 21;

GLenum TranslateGLCapability(GLCapability cap);
GLenum TranslateBlendFactor(int factor);
GLenum TranslateBlendOp(int op);
GLenum TranslateCompareFunction(int function);
GLenum TranslateStencilOp(int op);

inline bool IsBlendOpMinMax(int op)
{
    return op == kBlendOpMin || op == kBlendOpMax;
}
inline bool IsBlendOpAdvanced(int op)
{
    return op >= kBlendOpFirstAdvanced && op < kBlendOpCount;
}

// Wrap modes 0 repeat, 1 clamp, 2 mirror, 3 mirror once (mirror without mirror-once support);
// filters 0 point, 1 bilinear, 2 trilinear.
GLenum TranslateWrapMode(int mode, bool hasMirrorOnce);
GLenum TranslateMagFilter(int filter);
GLenum TranslateMinFilter(int filter, bool hasMipmaps);
