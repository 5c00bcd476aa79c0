#pragma once
// What the OpenGL ES context can do with each graphics format (GraphicsCaps::formatCaps): sampling
// (usage bit 0), linear filtering (bit 1), rendering (bit 3), blending (bit 4), image stores (bit 8)
// and multisampled rendering (bits 9..11), from the level and the extension families the context has. Called once
// the capabilities are detected, on the thread that owns the context.

#include "Runtime/GfxDevice/opengles/GLEntryPoints.h"
#include "Runtime/GfxDevice/opengles/GLHelpersGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

struct GraphicsCaps;

inline constexpr uint32_t kGLFormatSample = 0x1;
inline constexpr uint32_t kGLFormatLinear = 0x2;
inline constexpr uint32_t kGLFormatRender = 0x8;
inline constexpr uint32_t kGLFormatBlend = 0x10;
inline constexpr uint32_t kGLFormatRandomWrite = 0x100;
inline constexpr uint32_t kGLFormatMultisample = 0x1E00;

void FillGLFormatCaps(const GLEntryPointSet& api, const GraphicsCapsGLES& gles, GraphicsCaps& caps);

// The default formats and the attenuation texture's format, from the filled format capabilities:
// colour entry 0 sRGB (4) with a linear colour space, else 8; entry 1 8; on an ES level whose
// default framebuffer has 5-6-5 colour, both 71; entry 2 (HDR) 48 where it renders, else entry 0.
// The attenuation texture: R16 (9) where graphics format 21 samples, else RHalf (15) where 45
// does, else R8 (63).
void FillGLDefaultFormats(GraphicsCaps& caps, int32_t level, bool linearColorSpace,
                          const GLDefaultFramebufferInfo& framebuffer);
