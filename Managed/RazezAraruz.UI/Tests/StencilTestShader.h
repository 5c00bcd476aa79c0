#pragma once
// A shader for the stencil tests: it declares the interface's stencil properties and alpha clip
// with their pass-through values, as the default interface shaders do.

#include "Managed/RazezAraruz.UI/Core/StencilMaterialCache.h"
#include "Managed/RazezAraruz.UI/Tests/TestShaders.h"

namespace uitests
{
inline RazezAraruz::Shader* NewStencilShader()
{
    return NewTestShader("Tests/StencilInterface", {{RazezAraruz::UI::kStencilCompareProperty, 8},
                                                    {RazezAraruz::UI::kStencilRefProperty, 0},
                                                    {RazezAraruz::UI::kStencilOpProperty, 0},
                                                    {RazezAraruz::UI::kStencilWriteMaskProperty, 255},
                                                    {RazezAraruz::UI::kStencilReadMaskProperty, 255},
                                                    {RazezAraruz::UI::kColorWriteMaskProperty, 15},
                                                    {RazezAraruz::UI::kUIAlphaClipProperty, 0}});
}
} // namespace uitests
