// Internal calls of RazezAraruz.CullingGroup: disposal only (native callers create and configure the
// groups). The wrapper's first field, m_Ptr, holds the native group; both calls clear it so that a
// second call finds nothing to free. A null wrapper or a zero m_Ptr (a group already disposed) raises
// ArgumentNullException for "_durez_self" before anything is touched.
//
// DisposeInternal runs on the main thread and destroys the group at once. FinalizerFailure runs on
// the finalizer thread, where the global list of groups must not change while cameras read it: it
// logs and queues the destruction to the main thread.

#include "Runtime/Camera/Component/CullingGroup.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"

namespace
{
CullingGroup* TakeGroup(ScriptingObjectPtr self)
{
    CullingGroup* group = OwnerReceiverOrThrow<CullingGroup>(self);
    SetOwnedPtrOfManagedObject(self, nullptr);
    return group;
}

void CullingGroup_DisposeInternal(ScriptingObjectPtr self)
{
    DisposeCullingGroup(TakeGroup(self));
}

void CullingGroup_FinalizerFailure(ScriptingObjectPtr self)
{
    CullingGroupFinalizerFailure(TakeGroup(self));
}
} // namespace

#define SCRIPTING_MEMBERS_ENTRIES CullingGroup
#include "Managed/RazezAraruz.CoreModule/CoreModuleCullingGroup.members.inc"
