#pragma once
// EffectUtils' members over the layer's types, registered on EffectUtils from this library.
// JitterProjection(context, projection, offset) moves the projection's frustum planes by the offset
// (pixels) over the context's screen size; a null context raises NullReferenceException, a screen
// of no pixels logs an error and answers the projection unchanged.
//
// Threads: main thread only.

#include "Managed/PostProcessing/Core/EffectRenderContext.h"
#include "Managed/PostProcessing/Utilities/EffectUtils.h"

namespace Vantorel::Post
{
RazezAraruz::Matrix4x4 JitterProjectionOfContext(EffectRenderContext* context,
                                                 RazezAraruz::Matrix4x4 projection,
                                                 RazezAraruz::Vector2 offset);
void DescribeEffectUtilsLayerMembers(scripting::ClassBuilder<EffectUtils>& builder);
} // namespace Vantorel::Post
