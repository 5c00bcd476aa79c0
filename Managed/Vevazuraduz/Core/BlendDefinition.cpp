// BlendDefinition and the standard curve table (see BlendDefinition.h).

#include "Managed/Vevazuraduz/Core/BlendDefinition.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleFieldTooltipAttribute.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRecords.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/AttributeArguments.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Vevazuraduz
{
using RazezAraruz::AnimationCurve;
using RazezAraruz::Keyframe;

namespace
{
// A linear curve whose start key's out-tangent and end key's in-tangent are replaced.
AnimationCurve* LinearWithTangents(bool setStartOut, float startOut, bool setEndIn, float endIn)
{
    // The straight line from (0,0) to (1,1) has slope 1 at both keys, so a side that is not
    // replaced keeps that slope.
    AnimationCurve* curve = AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    scripting::Array* keys = curve->get_keys();
    Keyframe* data = scripting::ArrayData<Keyframe>(keys);
    // Separate switches are needed because 0 is a real tangent, meaning a flat end, and could not
    // also mean "leave unchanged".
    if (setStartOut)
        data[0].set_outTangent(startOut);
    if (setEndIn)
        data[1].set_inTangent(endIn);
    // The tangents were edited in the key array, so it is handed back to the curve explicitly.
    curve->set_keys(keys);
    return curve;
}

scripting::Array* StandardCurves()
{
    BlendDefinitionStatics* statics = scripting::StaticsOf<BlendDefinition, BlendDefinitionStatics>();
    if (statics->s_StandardCurves == nullptr)
    {
        // Seven slots, 8 − 1, because Custom brings its own curve. The slot index is the
        // BlendStyle value, so the order below has to follow the enum.
        scripting::Array* table = scripting::ArrayNew(scripting::ManagedClassOf<AnimationCurve>::Get(),
                                                      kBlendStyleCount - 1, nullptr);
        scripting::ArraySetReference(table, 1, AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f));
        scripting::ArraySetReference(table, 2, LinearWithTangents(false, 0.0f, true, 0.0f));
        scripting::ArraySetReference(table, 3, LinearWithTangents(true, 0.0f, false, 0.0f));
        // Style 4 leaves the start at slope 0 and arrives with kSteepTangent; style 5 is the
        // reverse, steep at the start and flat at the end.
        scripting::ArraySetReference(table, 4, LinearWithTangents(true, 0.0f, true, kSteepTangent));
        scripting::ArraySetReference(table, 5, LinearWithTangents(true, kSteepTangent, true, 0.0f));
        scripting::ArraySetReference(table, 6, AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f));
        // Stored only when complete, so a failure while building leaves the field null and the
        // next call starts over. All callers share these curve objects, and editing one would
        // alter every blend of that style.
        statics->s_StandardCurves = table;
    }
    return statics->s_StandardCurves;
}
} // namespace

const char* BlendStyleRangeMessage()
{
    return "BlendDefinition.m_Style is outside the blend styles 0 to 7";
}

AnimationCurve* StandardBlendCurve(std::int32_t style)
{
    // Lets 1 to 6 through. Cut (0), Custom (7) and stray values get null without the table being
    // built.
    if (style < 1 || style >= kBlendStyleCount - 1)
        return nullptr;
    return static_cast<AnimationCurve*>(
        scripting::ArrayGetReference(StandardCurves(), static_cast<std::size_t>(style)));
}

void BlendDefinition::Construct(BlendStyle style, float time)
{
    m_Style = style;
    m_Time = time;
    // Left null even for Custom; get_BlendCurve supplies the curve when it is first asked for.
    m_CustomCurve = nullptr;
}

AnimationCurve* BlendDefinition::get_BlendCurve()
{
    const std::int32_t style = static_cast<std::int32_t>(m_Style);
    // The check is made on the integer, since a stored enum can hold a value that has no name. A
    // style of 8 raises the range message followed by ": 8".
    if (style < 0 || style >= kBlendStyleCount)
    {
        const std::string message = std::string(BlendStyleRangeMessage()) + ": " + std::to_string(style);
        scripting::Raise(
            scripting::ExceptionNew(scripting::ArgumentOutOfRangeException::ManagedClass(), message.c_str()));
    }
    if (m_Style == BlendStyle::Custom)
    {
        // This getter writes to the value it is called on. A copy taken before the first call
        // still holds null and will make a curve of its own.
        if (m_CustomCurve == nullptr)
            m_CustomCurve = AnimationCurve::EaseInOut(0.0f, 0.0f, 1.0f, 1.0f);
        return m_CustomCurve;
    }
    return StandardBlendCurve(style);
}

#define SCRIPTING_MEMBERS_DEFINE BlendDefinition
#include "Managed/Vevazuraduz/Core/BlendDefinition.members.inc"
} // namespace Vevazuraduz

SCRIPTING_VALUE_TYPE(Vevazuraduz::BlendStyle, Vevazuraduz::kVevazuraduzNamespace, "BlendStyle",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // A name's position is the value it is registered under, so the list must keep the order of
    // BlendStyle and hold kBlendStyleCount entries; the loop reads exactly that many.
    const char* const names[] = {
        "Cut",    "FlatBothEnds", "FlatEnd", "FlatStart", "FlatStartSteepEnd", "SteepStartFlatEnd",
        "Linear", "Custom"};
    for (std::int64_t i = 0; i < Vevazuraduz::kBlendStyleCount; ++i)
        builder.Value(names[i], i);
}

SCRIPTING_VALUE_TYPE(Vevazuraduz::BlendDefinition, Vevazuraduz::kVevazuraduzNamespace, "BlendDefinition",
                     Vevazuraduz::kVevazuraduzFileName)
{
    // Stored inside behaviours and assets: the serializer steps into its fields.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSequentialLayout | scripting::kTypeSerializable);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Core/BlendDefinition.members.inc"
}
