// Internal calls of RazezAraruz.UISystemProfilerApi. The player records no UI profiler samples or
// markers: BeginSample and EndSample return at once, and AddMarker converts its name and object as
// every binding does and drops them. None checks or raises.

#include <cstdint>

#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
void UISystemProfilerApi_BeginSample(int32_t /*sampleType*/) {}
void UISystemProfilerApi_EndSample(int32_t /*sampleType*/) {}
void UISystemProfilerApi_AddMarker(ScriptingStringPtr name, ScriptingObjectPtr object)
{
    MarshalledString text(name);
    [[maybe_unused]] Object* native = NativePtrFromManagedObject(object);
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES UISystemProfilerApi
#include "Managed/RazezAraruz.UIModule/UISystemProfilerApi.members.inc"
