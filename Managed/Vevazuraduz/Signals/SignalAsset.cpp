// SignalAsset (see SignalAsset.h).

#include "Managed/Vevazuraduz/Signals/SignalAsset.h"

#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/Vevazuraduz/Utilities/UtilityTexts.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace Vevazuraduz
{
namespace
{
// Supplies the fallback bodies of the signal base class: each logs an error through LogMissing and
// then answers a neutral value, so a caller carries on with a usable result.
void LogMissing(SignalAsset* asset, const char* member)
{
    std::string text = "SignalAsset: the asset kind ";
    // The name comes from the object's own class record, so the message shows the concrete asset
    // kind; "?" stands in when there is no record.
    text += asset->m_Class != nullptr ? asset->m_Class->m_Name : std::string("?");
    text += " has no ";
    text += member;
    RazezAraruz::Debug::LogError(scripting::StringNew(text.c_str()));
}
} // namespace

float SignalAsset::SignalDurationBody()
{
    LogMissing(this, "SignalDuration");
    return 0.0f;
}
void SignalAsset::GetSignalBody(float, Vector3& position, Quaternion& rotation)
{
    LogMissing(this, "GetSignal");
    // Both outputs are written even on this error path, since the caller may pass uninitialised
    // variables.
    position = Vector3{0.0f, 0.0f, 0.0f};
    rotation = Quaternion::get_identity();
}

#define SCRIPTING_MEMBERS_DEFINE SignalAsset
#include "Managed/Vevazuraduz/Signals/SignalAsset.members.inc"
} // namespace Vevazuraduz

SCRIPTING_CLASS(Vevazuraduz::SignalAsset, Vevazuraduz::kVevazuraduzNamespace, "SignalAsset",
                Vevazuraduz::kVevazuraduzFileName)
{
    using Vevazuraduz::SignalAsset;
    // Marked abstract: only derived asset kinds are meant to be instantiated.
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/Vevazuraduz/Signals/SignalAsset.members.inc"
}
