// The managed types naming the player loop's phases (namespace "RazezAraruz.Experimental.PlayerLoop")
// and, nested in each phase, its systems, made from the player-loop list (PlayerLoopSystemList.h).
// They carry no members: the player loop uses them as identities (a system's type names its native
// update). Also the player-loop records
// (PlayerLoopSystem, PlayerLoopSystemInternal, PlayerLoopSystem.UpdateCallback): data only.

#include <iterator>

#include "Managed/RazezAraruz.CoreModule/CoreModuleSynchronizationContext.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTypes.h"
#include "Runtime/Misc/PlayerLoopSystems/PlayerLoopNameOrder.h"
#include "ScriptingRuntime/Delegate.h"
#include "ScriptingRuntime/Interop.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace RazezAraruz::PlayerLoop
{
#define DECLARE_PHASE(Phase)                                                                                 \
    struct Phase : scripting::Object                                                                         \
    {                                                                                                        \
        SCRIPTING_OBJECT(Phase, scripting::Object)                                                           \
    };
#define DECLARE_SYSTEM(Phase, System, ...)                                                                   \
    struct Phase##_##System : scripting::Object                                                              \
    {                                                                                                        \
        SCRIPTING_OBJECT(Phase##_##System, scripting::Object)                                                \
    };
PLAYER_LOOP_SYSTEM_LIST(DECLARE_PHASE, DECLARE_SYSTEM, DECLARE_SYSTEM)
} // namespace RazezAraruz::PlayerLoop

namespace
{
using ClassAccessor = scripting::ClassRecord* (*)();
#define PHASE_ACCESSOR(Phase) &RazezAraruz::PlayerLoop::Phase::ManagedClass,
#define SYSTEM_ACCESSOR(Phase, System, ...) &RazezAraruz::PlayerLoop::Phase##_##System::ManagedClass,
// In list order, like kPlayerLoopClassNames.
constexpr ClassAccessor kClassAccessors[] = {
    PLAYER_LOOP_SYSTEM_LIST(PHASE_ACCESSOR, SYSTEM_ACCESSOR, SYSTEM_ACCESSOR)};
static_assert(std::size(kClassAccessors) == kPlayerLoopClassCount);

// The classes are defined below in list order but register here first, in name order: the order
// the image lists the phases in and each phase its nested classes. A class registers on the first
// call of its accessor; the definitions' own registrars then find it registered.
bool RegisterInNameOrder()
{
    for (size_t index : kPlayerLoopNameOrder.index)
        kClassAccessors[index]();
    return true;
}
[[maybe_unused]] const bool g_RegisteredInNameOrder = RegisterInNameOrder();
} // namespace

#define REGISTER_PHASE(Phase)                                                                                \
    SCRIPTING_CLASS(RazezAraruz::PlayerLoop::Phase, "RazezAraruz.Experimental.PlayerLoop", #Phase,           \
                    RazezAraruz::kCoreModuleFileName)                                                        \
    {                                                                                                        \
    }
#define REGISTER_SYSTEM(Phase, System, ...)                                                                  \
    SCRIPTING_NESTED_CLASS(RazezAraruz::PlayerLoop::Phase##_##System, RazezAraruz::PlayerLoop::Phase,        \
                           #System)                                                                          \
    {                                                                                                        \
    }
PLAYER_LOOP_SYSTEM_LIST(REGISTER_PHASE, REGISTER_SYSTEM, REGISTER_SYSTEM)

namespace RazezAraruz
{
void PlayerLoopSystem::ConvertToNative(const PlayerLoopSystem&, void*)
{
    scripting::RaiseReferenceFieldNotMarshalable("type", "PlayerLoopSystem");
}
void PlayerLoopSystemInternal::ConvertToNative(const PlayerLoopSystemInternal&, void*)
{
    scripting::RaiseReferenceFieldNotMarshalable("type", "PlayerLoopSystemInternal");
}
void PlayerLoopSystemUpdateCallback::Invoke()
{
    scripting::DelegateInvoke(this, nullptr, 0, nullptr);
}
} // namespace RazezAraruz

using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE PlayerLoopSystem
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerLoopSystem.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::PlayerLoopSystem, "RazezAraruz.Experimental.LowLevel", "PlayerLoopSystem",
                     RazezAraruz::kCoreModuleFileName)
{
    using RazezAraruz::PlayerLoopSystem;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerLoopSystem.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE PlayerLoopSystemUpdateCallback
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerLoopSystemUpdateCallback.members.inc"
} // namespace RazezAraruz

SCRIPTING_NESTED_CLASS(RazezAraruz::PlayerLoopSystemUpdateCallback, RazezAraruz::PlayerLoopSystem,
                       "UpdateCallback")
{
    builder.Flags(scripting::kTypeNestedPublic | scripting::kTypeSealed);
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerLoopSystemUpdateCallback.members.inc"
}
namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE PlayerLoopSystemInternal
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerLoopSystemInternal.members.inc"
} // namespace RazezAraruz

SCRIPTING_VALUE_TYPE(RazezAraruz::PlayerLoopSystemInternal, "RazezAraruz.Experimental.LowLevel",
                     "PlayerLoopSystemInternal", RazezAraruz::kCoreModuleFileName)
{
    using RazezAraruz::PlayerLoopSystemInternal;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModulePlayerLoopSystemInternal.members.inc"
}
