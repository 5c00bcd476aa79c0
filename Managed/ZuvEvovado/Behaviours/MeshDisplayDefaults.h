#pragma once
// MeshDisplayDefaults: class-wide display defaults of modelled objects: the package's default
// material (StandardMaterials::DefaultMaterial, with its fallbacks) and four colour constants in
// their fixed order: clear, the highlight blue, the translucent grey and the dark translucent grey.
//
// Main thread only (the material).

#include <array>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"

namespace ZuvEvovado
{
struct MeshDisplayDefaults
{
    static RazezAraruz::Material* DefaultMaterial();

    static constexpr RazezAraruz::Color kClear{0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr RazezAraruz::Color kHighlight{0.0f, 0.682f, 0.937f, 1.0f};
    static constexpr RazezAraruz::Color kTranslucentGrey{0.35f, 0.35f, 0.35f, 0.4f};
    static constexpr RazezAraruz::Color kDarkTranslucentGrey{0.1f, 0.1f, 0.1f, 0.3f};
    // The four in their order.
    static constexpr std::array<RazezAraruz::Color, 4> kColors{kClear, kHighlight, kTranslucentGrey,
                                                               kDarkTranslucentGrey};
};
} // namespace ZuvEvovado
