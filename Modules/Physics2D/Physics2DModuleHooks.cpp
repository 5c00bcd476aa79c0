/*
 * Builds the fixed objects behind the header's getters during static initialisation and queues two
 * entries for the registration step. Only the first entry's callback does work: it fills the two
 * property names and then registers the idle module, whose interface is identified purely by the
 * address of an int. Until that callback has run, the name getters return references to names not
 * yet filled in.
 */
#include "Modules/Physics2D/Physics2DModuleHooks.h"

#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/ModuleCallbacks.h"

namespace
{
// Class type records the tilemap messages name; this system never registers them.
RuntimeTypeRecord MakeUnregisteredRecord(const char* name)
{
    // The message identifiers below keep pointers to these records, which is why the results live
    // in namespace-scope constants and not in temporaries.
    RuntimeTypeRecord record;
    record.className = name;
    return record;
}
const RuntimeTypeRecord s_TilemapChangeType = MakeUnregisteredRecord("TilemapChange");
const RuntimeTypeRecord s_TilemapTileChangeType = MakeUnregisteredRecord("TilemapTileChange");

FastPropertyName s_MainTex;
FastPropertyName s_MainTexTexelSize;

void RegisterPropertyNames(ModuleCallbacks&)
{
    FastPropertyNameInit(&s_MainTex, "_MainTex");
    FastPropertyNameInit(&s_MainTexTexelSize, "_MainTex_TexelSize");
}

// The module without work: registered with three callbacks that do nothing.
int s_IdleModuleInterface = 0;
void IdleCallback(void*) {}
void RegisterIdleModule(ModuleCallbacks& record)
{
    // The shader names are filled as part of this entry, so dropping the idle module's
    // registration would also leave both names unset.
    RegisterPropertyNames(record);
    RegisterModule(&s_IdleModuleInterface, &IdleCallback, &IdleCallback, &IdleCallback);
}

// The entry that registers nothing.
void RegisterNothing(ModuleCallbacks&) {}

// Declared above s_Registered because objects in one file initialise from top to bottom, and the
// lambda hands out their addresses.
ModuleRegistration s_IdleRegistration;
ModuleRegistration s_EmptyRegistration;
[[maybe_unused]] const bool s_Registered = []
{
    AddModuleRegistration(&s_IdleRegistration, &RegisterIdleModule);
    AddModuleRegistration(&s_EmptyRegistration, &RegisterNothing);
    return true;
}();
} // namespace

MessageIdentifier kOnGridDimensionsChanged("OnGridDimensionsChanged", kMessageNoOptions);
MessageIdentifier kOnTilemapChanged("OnTilemapChanged", kMessageNoOptions, &s_TilemapChangeType);
MessageIdentifier kOnTilemapTilePreChange("kOnTilemapTilePreChange", kMessageNoOptions,
                                          &s_TilemapTileChangeType);
MessageIdentifier kOnTilemapTileChanged("kOnTilemapTileChanged", kMessageNoOptions, &s_TilemapTileChangeType);

const RuntimeTypeRecord* GetTilemapChangeParameterType()
{
    return &s_TilemapChangeType;
}

const RuntimeTypeRecord* GetTilemapTileChangeParameterType()
{
    return &s_TilemapTileChangeType;
}

const FastPropertyName& GetMainTexPropertyName()
{
    return s_MainTex;
}

const FastPropertyName& GetMainTexTexelSizePropertyName()
{
    return s_MainTexTexelSize;
}

const void* GetIdleModuleInterface()
{
    return &s_IdleModuleInterface;
}
