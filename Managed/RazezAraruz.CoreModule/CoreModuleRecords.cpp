// The class records of the colour, rectangle, bounds, mask, name and key value types
// (CoreModuleRecords.h) and RectOffset, the wrapper of a four-integer record.

#include <cstdint>

#include "Managed/RazezAraruz.CoreModule/CoreModule.h"
#include "ScriptingRuntime/Registration.h"

using namespace RazezAraruz;

namespace RazezAraruz
{
void RectOffset::Construct()
{
    m_Record = RectOffsetRecord{};
    m_Ptr = &m_Record;
    m_SourceStyle = nullptr;
}
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::Color, "RazezAraruz", "Color", kCoreModuleFileName)
{
    builder.Field<&Color::r>("r");
    builder.Field<&Color::g>("g");
    builder.Field<&Color::b>("b");
    builder.Field<&Color::a>("a");
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Color32, "RazezAraruz", "Color32", kCoreModuleFileName)
{
    builder.Field<&Color32::r>("r");
    builder.Field<&Color32::g>("g");
    builder.Field<&Color32::b>("b");
    builder.Field<&Color32::a>("a");
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Rect, "RazezAraruz", "Rect", kCoreModuleFileName)
{
    builder.Field<&Rect::m_XMin>("m_XMin", scripting::kFieldPrivate);
    builder.Field<&Rect::m_YMin>("m_YMin", scripting::kFieldPrivate);
    builder.Field<&Rect::m_Width>("m_Width", scripting::kFieldPrivate);
    builder.Field<&Rect::m_Height>("m_Height", scripting::kFieldPrivate);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::RectInt, "RazezAraruz", "RectInt", kCoreModuleFileName)
{
    builder.Field<&RectInt::m_XMin>("m_XMin", scripting::kFieldPrivate);
    builder.Field<&RectInt::m_YMin>("m_YMin", scripting::kFieldPrivate);
    builder.Field<&RectInt::m_Width>("m_Width", scripting::kFieldPrivate);
    builder.Field<&RectInt::m_Height>("m_Height", scripting::kFieldPrivate);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Bounds, "RazezAraruz", "Bounds", kCoreModuleFileName)
{
    builder.Field<&Bounds::m_Center>("m_Center", scripting::kFieldPrivate);
    builder.Field<&Bounds::m_Extents>("m_Extents", scripting::kFieldPrivate);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::BoundsInt, "RazezAraruz", "BoundsInt", kCoreModuleFileName)
{
    builder.Field<&BoundsInt::m_Position>("m_Position", scripting::kFieldPrivate);
    builder.Field<&BoundsInt::m_Size>("m_Size", scripting::kFieldPrivate);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::LayerMask, "RazezAraruz", "LayerMask", kCoreModuleFileName)
{
    builder.Field<&LayerMask::m_Mask>("m_Mask", scripting::kFieldPrivate);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::PropertyName, "RazezAraruz", "PropertyName", kCoreModuleFileName)
{
    builder.Field<&PropertyName::id>("id", scripting::kFieldPrivate);
}
SCRIPTING_VALUE_TYPE(RazezAraruz::Keyframe, "RazezAraruz", "Keyframe", kCoreModuleFileName)
{
    builder.Field<&Keyframe::m_Time>("m_Time", scripting::kFieldPrivate);
    builder.Field<&Keyframe::m_Value>("m_Value", scripting::kFieldPrivate);
    builder.Field<&Keyframe::m_InTangent>("m_InTangent", scripting::kFieldPrivate);
    builder.Field<&Keyframe::m_OutTangent>("m_OutTangent", scripting::kFieldPrivate);
    builder.Field<&Keyframe::m_WeightedMode>("m_WeightedMode", scripting::kFieldPrivate);
    builder.Field<&Keyframe::m_InWeight>("m_InWeight", scripting::kFieldPrivate);
    builder.Field<&Keyframe::m_OutWeight>("m_OutWeight", scripting::kFieldPrivate);
}

SCRIPTING_CLASS(RazezAraruz::RectOffset, "RazezAraruz", "RectOffset", kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    builder.Field<&RectOffset::m_Ptr>("m_Ptr", scripting::kFieldPrivate);
    builder.Field<&RectOffset::m_SourceStyle>("m_SourceStyle", scripting::kFieldPrivate);
    builder.Constructor<&RectOffset::Construct>();
}
