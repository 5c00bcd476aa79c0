// Registration of the core module's serialization classes (CoreModuleSerialization.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/VirtualTables.h"

namespace RazezAraruz
{
// Calls an object's GetReferenceValue slot through its class's virtuals, and registers two
// serialization interfaces and the open generic definition with the scripting runtime.
// ExposedReference<T>::Resolve depends on the lookup: it uses the returned object only when
// idValid comes back true, and otherwise takes its default value. Each interface's member list is
// included twice, first to define the members and then to register them.
RazezAraruz::Object* ExposedPropertyTableGetReferenceValue(scripting::Object* table, PropertyName id,
                                                           bool& idValid)
{
    // Cleared before either early exit, so a null table or an empty slot reports an unknown id and
    // not whatever the caller's variable held.
    idValid = false;
    if (table == nullptr)
        return nullptr;
    const IExposedPropertyTableVirtuals& slots =
        scripting::VirtualsOfClass<IExposedPropertyTableVirtuals>(scripting::ObjectGetClass(table));
    return slots.GetReferenceValue != nullptr ? slots.GetReferenceValue(table, id, idValid) : nullptr;
}
} // namespace RazezAraruz

using namespace RazezAraruz;

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE IExposedPropertyTable
#include "Managed/RazezAraruz.CoreModule/CoreModuleIExposedPropertyTable.members.inc"
} // namespace RazezAraruz

SCRIPTING_INTERFACE(RazezAraruz::IExposedPropertyTable, "RazezAraruz", "IExposedPropertyTable",
                    kCoreModuleFileName)
{
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleIExposedPropertyTable.members.inc"
}

namespace RazezAraruz
{
#define SCRIPTING_MEMBERS_DEFINE ISerializationCallbackReceiver
#include "Managed/RazezAraruz.CoreModule/CoreModuleISerializationCallbackReceiver.members.inc"
} // namespace RazezAraruz

SCRIPTING_INTERFACE(RazezAraruz::ISerializationCallbackReceiver, "RazezAraruz",
                    "ISerializationCallbackReceiver", kCoreModuleFileName){
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.CoreModule/CoreModuleISerializationCallbackReceiver.members.inc"
}

SCRIPTING_CLASS(RazezAraruz::ExposedReferenceDefinition, "RazezAraruz", "ExposedReference`1",
                kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    // Only the open definition is described here, without members. Each closed class registers its
    // own fields and type argument in ExposedReference<T>::Describe.
    builder.GenericDefinition();
}
