#include "Runtime/Scripting/ScriptingGCHandle.h"

#include "Runtime/Logging/LogAssert.h"
#include "ScriptingRuntime/GCHandle.h"

void AcquireGCHandle(ScriptingGCHandle& record, ScriptingObjectPtr object, ScriptingGCHandleKind kind)
{
    record.handle = kScriptingNoGCHandle;
    record.object = nullptr;
    if (object == nullptr)
    {
        record.kind = kind;
        return;
    }
    const bool weak = kind == ScriptingGCHandleKind::kWeak;
    const scripting::GCHandle handle =
        weak ? scripting::GCHandleNewWeak(object, false) : scripting::GCHandleNew(object, false);
    if (handle == scripting::kInvalidGCHandle)
    {
        ErrorString("A GC handle could not be created: the handle table is full");
        record.kind = ScriptingGCHandleKind::kNone;
        return;
    }
    record.handle = static_cast<int32_t>(handle);
    record.kind = weak ? ScriptingGCHandleKind::kWeak : ScriptingGCHandleKind::kStrong;
    record.object = weak ? nullptr : object;
}

void AcquireStrongGCHandle(ScriptingGCHandle& record, ScriptingObjectPtr object)
{
    AcquireGCHandle(record, object, ScriptingGCHandleKind::kStrong);
}

void ReleaseGCHandle(ScriptingGCHandle& record)
{
    if (record.handle != kScriptingNoGCHandle)
        scripting::GCHandleFree(static_cast<scripting::GCHandle>(record.handle));
    record.handle = kScriptingNoGCHandle;
    record.kind = ScriptingGCHandleKind::kNone;
    record.object = nullptr;
}

ScriptingObjectPtr GetGCHandleTarget(const ScriptingGCHandle& record)
{
    if (record.handle == kScriptingNoGCHandle)
        return nullptr;
    if (record.kind == ScriptingGCHandleKind::kStrong)
        return record.object;
    return scripting::GCHandleGetTarget(static_cast<scripting::GCHandle>(record.handle));
}
