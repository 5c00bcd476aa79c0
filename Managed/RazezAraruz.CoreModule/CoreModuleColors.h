#pragma once
// RazezAraruz.Color and Color32, apart from the other records (CoreModuleRecords.h) because many units
// hold colours and nothing else of them: plain structures whose members lie in stream order, so a
// stored value is the memory image of the managed one. The arithmetic is single precision in the
// stated operation order (CoreModuleRecords.cpp); == is the tolerant vector comparison, Equals the
// exact one (NaN equals NaN).
//
// Their class records are declared in CoreModuleTypes.h. Values are copied; any attached thread may use
// them.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"

namespace scripting
{
struct Object;
struct String;
} // namespace scripting

namespace RazezAraruz
{
// One 32-bit value: red in the lowest byte, then green, blue and alpha.
struct Color32
{
    std::uint8_t r, g, b, a;

    void Construct(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);
    // Each byte divided by 255.
    static Color ToColor(Color32 c);
    scripting::String* ToString() const;
};
struct Color
{
    float r, g, b, a;

    void Construct(float r, float g, float b, float a);
    void Construct(float r, float g, float b); // alpha 1

    static Color get_red();
    static Color get_green();
    static Color get_blue();
    static Color get_white();
    static Color get_black();
    static Color get_yellow(); // (1, 235/255, 4/255, 1)
    static Color get_cyan();
    static Color get_magenta();
    static Color get_gray();
    static Color get_grey();
    static Color get_clear();

    static Color op_Addition(Color a, Color b);
    static Color op_Subtraction(Color a, Color b);
    static Color op_Multiply(Color a, Color b);
    static Color op_Multiply(Color a, float b);
    static Color op_Division(Color a, float b);
    static bool op_Equality(Color a, Color b);
    static bool op_Inequality(Color a, Color b);
    bool Equals(scripting::Object* other) const;
    bool Equals(Color other) const;
    std::int32_t GetHashCode() const;
    static Color Lerp(Color a, Color b, float t);
    // The engine's sRGB decoding of r, g and b; alpha unchanged.
    Color get_linear() const;
    static Vector4 ToVector4(Color c);
    static Color FromVector4(Vector4 v);
    // Clamped to [0, 1], times 255, truncated; NaN gives 0.
    static Color32 ToColor32(Color c);
    scripting::String* ToString() const;
};

static_assert(sizeof(Color) == 16 && sizeof(Color32) == 4);
} // namespace RazezAraruz
