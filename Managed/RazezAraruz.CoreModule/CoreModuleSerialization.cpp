// Registration of the core module's serialization classes (CoreModuleSerialization.h).

#include "Managed/RazezAraruz.CoreModule/CoreModuleSerialization.h"

using namespace RazezAraruz;

SCRIPTING_INTERFACE(RazezAraruz::ISerializationCallbackReceiver, "RazezAraruz",
                    "ISerializationCallbackReceiver", kCoreModuleFileName)
{
    builder.AbstractMethod<void()>("OnBeforeSerialize");
    builder.AbstractMethod<void()>("OnAfterDeserialize");
}

SCRIPTING_CLASS(RazezAraruz::ExposedReferenceDefinition, "RazezAraruz", "ExposedReference`1",
                kCoreModuleFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    builder.GenericDefinition();
}
