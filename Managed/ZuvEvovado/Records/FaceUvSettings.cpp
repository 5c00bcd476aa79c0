/*
 * Copies and resets a face's texture-coordinate settings and renders them as one line of text. The
 * text form goes through the local helpers, which turn flags, enumerations and vectors into
 * strings. Enumerations use their numeric value as an index into a name table, so the order of
 * each table has to match the enumerator values.
 */
#include "Managed/ZuvEvovado/Records/MeshFace.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/NumberFormat.h"

namespace ZuvEvovado
{
namespace
{
constexpr const char* kFitModeNames[] = {"FitUnit", "Keep", "StretchAxes"};
constexpr const char* kAnchorNames[] = {"UpperLeft",    "UpperCenter", "UpperRight", "MiddleLeft",
                                        "MiddleCenter", "MiddleRight", "LowerLeft",  "LowerCenter",
                                        "LowerRight",   "None"};

std::string BoolText(bool value)
{
    return value ? "True" : "False";
}

// An enumeration's name, or its number for a value without one.
template <std::size_t N>
std::string EnumText(const char* const (&names)[N], std::int32_t value)
{
    // Both bounds are checked before indexing: with the three fit names, 2 gives "StretchAxes",
    // while 3 or -1 falls through to its digits.
    if (value >= 0 && static_cast<std::size_t>(value) < N)
        return names[value];
    return std::to_string(value);
}

std::string VectorText(RazezAraruz::Vector2 v)
{
    std::string text;
    // The vector formats itself as a managed string, converted here to UTF-8 so it can join the
    // native text.
    scripting::StringToUtf8(v.ToString(), text);
    return text;
}
} // namespace

FaceUvSettings::FaceUvSettings(const FaceUvSettings& other)
    : useWorldSpace(other.useWorldSpace), mirrorU(other.mirrorU), mirrorV(other.mirrorV),
      exchangeUV(other.exchangeUV), fitMode(other.fitMode), scale(other.scale), offset(other.offset),
      rotation(other.rotation), anchor(other.anchor), groupVector(other.groupVector)
{
}

// Changes just the fields assigned here; groupVector and localPivot keep their current values.
void FaceUvSettings::Reset()
{
    useWorldSpace = false;
    mirrorU = false;
    mirrorV = false;
    exchangeUV = false;
    fitMode = UVFitMode::Keep;
    scale = RazezAraruz::Vector2{1.0f, 1.0f};
    offset = RazezAraruz::Vector2{0.0f, 0.0f};
    rotation = 0.0f;
    anchor = Anchor::LowerLeft;
}

std::string FaceUvSettings::ToText() const
{
    std::string angle;
    scripting::FormatSingle(rotation, "", angle);
    return "worldSpace: " + BoolText(useWorldSpace) + ", mirrorU: " + BoolText(mirrorU) +
           ", mirrorV: " + BoolText(mirrorV) + ", exchangeUV: " + BoolText(exchangeUV) +
           ", fitMode: " + EnumText(kFitModeNames, static_cast<std::int32_t>(fitMode)) +
           ", anchor: " + EnumText(kAnchorNames, static_cast<std::int32_t>(anchor)) +
           ", scale: " + VectorText(scale) + ", offset: " + VectorText(offset) + ", rotation: " + angle +
           ", localPivot: " + VectorText(localPivot) + "}";
}
} // namespace ZuvEvovado
