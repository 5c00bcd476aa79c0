#pragma once
// A property collector for the timeline's tests that writes each call down as one line (its bodies
// and registration are in PropertyGatheringTests.cpp).

#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.Timeline/SequenceTrack.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTable.h"

namespace timelinetests
{
// Writes each call down as one line: "push <object>", "pop", "clip <clip>", "object <object> <clip>",
// "name <object> <property>" (names of null objects are "-").
struct RecordingCollector : RazezAraruz::Timeline::IPropertyCollector
{
    SCRIPTING_OBJECT(RecordingCollector, RazezAraruz::Timeline::IPropertyCollector)
    static inline std::vector<std::string> s_Log;
#define SCRIPTING_MEMBERS_DECLARE
#include "Managed/RazezAraruz.Timeline/Tests/RecordingCollector.members.inc"

    static std::string NameOf(RazezAraruz::Object* object)
    {
        std::string text = "-";
        if (RazezAraruz::Object::op_Implicit(object))
            scripting::StringToUtf8(object->get_name(), text);
        return text;
    }
};
} // namespace timelinetests
