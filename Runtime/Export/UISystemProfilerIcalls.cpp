// Internal calls of RazezAraruz.UISystemProfilerApi. The player records no UI profiler samples or
// markers: BeginSample and EndSample return at once, and AddMarker converts its name and object as
// every binding does and drops them. None checks or raises.

#include <cstdint>

#include "Runtime/Definitions/UISystemProfilerCalls.h"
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

ICALL_LIST(UISystemProfilerIcalls,
           ICALL_ENTRY_FOR(icall::UISystemProfilerApi::BeginSample, UISystemProfilerApi_BeginSample),
           ICALL_ENTRY_FOR(icall::UISystemProfilerApi::EndSample, UISystemProfilerApi_EndSample),
           ICALL_ENTRY_FOR(icall::UISystemProfilerApi::AddMarker, UISystemProfilerApi_AddMarker));
