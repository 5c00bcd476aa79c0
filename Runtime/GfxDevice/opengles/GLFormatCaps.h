#pragma once
// What the OpenGL ES context can do with each graphics format (GraphicsCaps::formatCaps): sampling
// (usage bit 0), linear filtering (bit 1), rendering (bit 3), blending (bit 4) and multisampled
// rendering (bits 9..11), from the level and the extension families the context has. Called once
// the capabilities are detected, on the thread that owns the context.

#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

struct GraphicsCaps;

inline constexpr uint32_t kGLFormatSample = 0x1;
inline constexpr uint32_t kGLFormatLinear = 0x2;
inline constexpr uint32_t kGLFormatRender = 0x8;
inline constexpr uint32_t kGLFormatBlend = 0x10;
inline constexpr uint32_t kGLFormatMultisample = 0x1E00;

void FillGLFormatCaps(const GLEntryPointSet& api, const GraphicsCapsGLES& gles, GraphicsCaps& caps);
