#pragma once
// ModelVertex: one vertex of an editable mesh with every channel, position first; the element of
// the vertex lists the geometry routines read. Least form: position, colour, normal, tangent and
// the first UV channel, compared and hashed by value.
//
// Values are copied; any thread may use them.

#include <cstddef>
#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector2.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector3.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleVector4.h"

namespace ZuvEvovado
{
struct ModelVertex
{
    RazezAraruz::Vector3 position{0.0f, 0.0f, 0.0f};
    RazezAraruz::Color color{1.0f, 1.0f, 1.0f, 1.0f};
    RazezAraruz::Vector3 normal{0.0f, 0.0f, 0.0f};
    RazezAraruz::Vector4 tangent{0.0f, 0.0f, 0.0f, 0.0f};
    RazezAraruz::Vector2 uv0{0.0f, 0.0f};

    // Exact component equality (the class library's float equality: NaN equals NaN).
    bool Equals(const ModelVertex& other) const;
    std::int32_t GetHashCode() const;
    friend bool operator==(const ModelVertex& a, const ModelVertex& b) { return a.Equals(b); }
};
} // namespace ZuvEvovado
