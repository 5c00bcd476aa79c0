#pragma once

// The fixed names of the material and shader serializers (SaveKit3AssetSerializers.cpp): the shader
// a material read as a new object starts with (and a shader of an unknown stored name falls back
// to), and the ordered list of shader properties a material stores when its shader has them. A
// texture property is stored as three entries: the texture under its own name, then its offset and
// its scale under the name with the suffixes below. The list and the suffixes are part of the stored
// format.

#include <cstdint>
#include <span>

inline constexpr const char* kSaveKit3DefaultShaderName = "Unlit/Color";
inline constexpr const char* kSaveKit3TextureOffsetSuffix = "Offset";
inline constexpr const char* kSaveKit3TextureScaleSuffix = "Scale";

enum class SaveKit3MaterialPropertyKind : std::uint8_t
{
    kColor,
    kFloat,
    kTexture,
};

struct SaveKit3MaterialProperty
{
    SaveKit3MaterialPropertyKind kind;
    const char* name;
};

// The 126 listed properties (18 colours, 59 floats, 49 textures), in stored order.
std::span<const SaveKit3MaterialProperty> SaveKit3MaterialProperties();
