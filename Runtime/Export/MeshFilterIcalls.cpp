// Internal calls of RazezAraruz.MeshFilter and RazezAraruz.MeshRenderer: the filter's shared mesh and
// its own instance of it, the renderer's additional vertex streams. Instance members check their
// receiver first; an argument that is no mesh counts as none.

#include "Runtime/BaseClasses/PPtrDereference.h"
#include "Runtime/Export/BindingConventions.h"
#include "Runtime/Export/IcallRegistry.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Renderers/MeshFilter.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "ScriptingRuntime/ObjectTypes.h"

namespace
{
MeshFilter& Filter(ScriptingObjectPtr receiver)
{
    return EngineObjectReceiverOfClassOrThrow<MeshFilter>(receiver);
}

ScriptingObjectPtr MeshFilter_get_sharedMesh(ScriptingObjectPtr receiver)
{
    return ManagedObjectForNative(PPtrDereference(Filter(receiver).GetSharedMesh()));
}
void MeshFilter_set_sharedMesh(ScriptingObjectPtr receiver, ScriptingObjectPtr mesh)
{
    MeshFilter& self = Filter(receiver);
    self.SetSharedMesh(PPtr<Mesh>(ObjectArgumentOfClass<Mesh>(mesh)));
}
ScriptingObjectPtr MeshFilter_get_mesh(ScriptingObjectPtr receiver)
{
    return ManagedObjectForNative(Filter(receiver).GetInstantiatedMesh());
}
Mesh* MeshRendererGetAdditionalVertexStreams(const MeshRenderer& renderer)
{
    return renderer.GetAdditionalVertexStreams();
}
ScriptingObjectPtr MeshRenderer_get_additionalVertexStreams(ScriptingObjectPtr receiver)
{
    return ManagedObjectForNative(
        MeshRendererGetAdditionalVertexStreams(EngineObjectReceiverOfClassOrThrow<MeshRenderer>(receiver)));
}
void MeshRenderer_set_additionalVertexStreams(ScriptingObjectPtr receiver, ScriptingObjectPtr mesh)
{
    MeshRenderer& self = EngineObjectReceiverOfClassOrThrow<MeshRenderer>(receiver);
    self.SetAdditionalVertexStreams(PPtr<Mesh>(ObjectArgumentOfClass<Mesh>(mesh)));
}
} // namespace

// MeshFilter.mesh's setter stores the shared mesh, as sharedMesh's does.
#define SCRIPTING_MEMBERS_ENTRIES CoreModuleMeshFilter
#include "Managed/RazezAraruz.CoreModule/CoreModuleMeshFilter.members.inc"

#define SCRIPTING_MEMBERS_ENTRIES CoreModuleMeshRenderer
#include "Managed/RazezAraruz.CoreModule/CoreModuleMeshRenderer.members.inc"
