/*
 * Keeps the mesh reference of a game object and pushes it into the MeshRenderer beside it. Awake,
 * an added component and the setter all end in handing over the mesh and then sending the changed
 * message, so receivers find the renderer already updated. The setter hands over unconditionally,
 * while AssignToRenderer first compares. GetInstantiatedMesh replaces the shared mesh by one
 * marked with this filter's instance ID and goes through the same setter. Class start-up installs
 * the callbacks and a service table that lets other code reach the mesh by instance ID.
 */
#include "Runtime/Graphics/Renderers/MeshFilter.h"

#include <string>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/MeshRendererServices.h"
#include "Runtime/Graphics/Renderers/MeshRenderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/EngineClassList.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/RenamedFieldRegistry.h"
#include "Runtime/Serialize/TransferFunctions.h"

IMPLEMENT_OBJECT_CLASS(MeshFilter, kMeshFilterClassID, "", kObjectClassNone)

namespace
{
bool DefaultIsPlaying()
{
    return IsPlaying();
}

// Not null at any time: SetMeshFilterPlayingQuery turns null back into the default, so callers
// need no check.
bool (*g_IsPlaying)() = &DefaultIsPlaying;

// Runs whichever component was added, as the message data is not looked at; a renderer added after
// the filter gets its mesh this way.
void OnDidAddComponent(Object* receiver, int32_t, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignToRenderer();
}

const MeshFilterServices kMeshFilterServices = {
    MeshFilter::GetClassRuntimeType(),
    [](const Object& filter)
    { return static_cast<const MeshFilter&>(filter).GetSharedMesh().GetInstanceID(); },
    [](Object& filter, int32_t meshInstanceID)
    { static_cast<MeshFilter&>(filter).SetSharedMesh(PPtr<Mesh>::FromInstanceID(meshInstanceID)); },
};

void InitializeMeshFilterClass()
{
    // Lets data stored under the old field name load into the mesh reference.
    RegisterRenamedField(MeshFilter::kClassName, "m_LodMesh", "m_Mesh");
    // Only once the messages are numbered (engine start-up numbers them before this runs).
    if (kDidAddComponent.messageID != kMessageIDNotNumbered)
        RegisterMessageCallback(GetMessageHandler(), MeshFilter::GetClassRuntimeType(), kDidAddComponent,
                                &OnDidAddComponent, Component::GetClassRuntimeType());
    SetMeshFilterServices(&kMeshFilterServices);
}

void CleanupMeshFilterClass()
{
    // The table is withdrawn only while it is still this one, so a table installed by someone else
    // stays.
    if (GetMeshFilterServices() == &kMeshFilterServices)
        SetMeshFilterServices(nullptr);
}

bool RegisterMeshFilterEngineClass()
{
    ObjectClassRegistrationExtras extras;
    extras.initialize = &InitializeMeshFilterClass;
    extras.cleanup = &CleanupMeshFilterClass;
    return MeshFilter::RegisterClass("Core", extras);
}
} // namespace

// One place after MeshRenderer, which registers at + 24.
REGISTER_ENGINE_CLASS("MeshFilter", kEngineClassOrderBehaviours + 25, &RegisterMeshFilterEngineClass);

void SetMeshFilterPlayingQuery(bool (*isPlaying)())
{
    g_IsPlaying = isPlaying != nullptr ? isPlaying : &DefaultIsPlaying;
}

MeshFilter::MeshFilter(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}

MeshFilter::~MeshFilter() = default;

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_TRANSFER(MeshFilter)

void MeshFilter::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    AssignToRenderer();
}

MeshRenderer* MeshFilter::FindRenderer() const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    // The query asks for the MeshRenderer type, which is what makes the static cast valid.
    return static_cast<MeshRenderer*>(
        GameObjectQueryComponent(*gameObject, MeshRenderer::GetClassRuntimeType()));
}

void MeshFilter::SendChanged()
{
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        MessageData none;
        GameObjectSendMessage(*gameObject, kMeshFilterChanged, none);
    }
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Stored first, so that message receivers asking the filter already see the new mesh.
    m_Mesh = mesh;
    if (MeshRenderer* renderer = FindRenderer())
        renderer->SetMesh(m_Mesh);
    SendChanged();
}

void MeshFilter::AssignToRenderer()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    MeshRenderer* renderer = FindRenderer();
    // The comparison spares the renderer a needless update, for example when an awake finds the
    // mesh already handed over. The message below is sent either way.
    if (renderer != nullptr && renderer->GetMesh() != m_Mesh)
        renderer->SetMesh(m_Mesh);
    SendChanged();
}

void MeshFilter::WillDestroyComponent()
{
    Super::WillDestroyComponent();
    MeshRenderer* renderer = FindRenderer();
    // Takes the mesh away from the renderer but leaves m_Mesh as it is, so the filter still names
    // its mesh during the message.
    if (renderer != nullptr && renderer->GetMesh().GetInstanceID() != 0)
        renderer->SetMesh(PPtr<Mesh>());
    SendChanged();
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* shared = m_Mesh;
    // The owner mark makes repeated calls return the same mesh instead of copying again.
    if (shared != nullptr && shared->m_OwnerInstanceID == GetInstanceID())
        return shared;
    // This only logs; the instance is still made.
    if (!g_IsPlaying())
        ErrorStringObject(GetInstanceID(),
                          "Instantiating mesh due to calling MeshFilter.mesh during edit mode. "
                          "This will leak meshes. Please use MeshFilter.sharedMesh instead.");
    Mesh* instance = nullptr;
    if (shared != nullptr && shared->GetVertexCount() != 0)
    {
        instance = static_cast<Mesh*>(ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0,
                                                            kMemBaseObject, kCreateObjectDefault));
        if (instance == nullptr)
            return nullptr;
        // A half-copied mesh is deleted here, since nothing else refers to it yet; the filter and
        // the renderer keep the shared mesh.
        if (!CopySerializedState(*shared, *instance))
        {
            DeleteObjectInternal(instance);
            return nullptr;
        }
        // A shared mesh "Cube" gives "Cube Instance".
        const std::string name = std::string(shared->GetName()) + " Instance";
        instance->SetName(name.c_str());
    }
    else
    {
        // With no vertices there is nothing to copy, so the shared mesh itself is claimed, or a
        // new one is made when there is none.
        instance = shared;
        if (instance == nullptr)
        {
            instance = static_cast<Mesh*>(ProduceObjectFromType(nullptr, Mesh::GetClassRuntimeType(), 0,
                                                                kMemBaseObject, kCreateObjectDefault));
            if (instance == nullptr)
                return nullptr;
        }
        instance->Reset();
        GameObject* gameObject = GetGameObjectPtr();
        instance->SetName(gameObject != nullptr ? gameObject->GetName() : "");
        instance->m_OwnerInstanceID = GetInstanceID();
        instance->AwakeFromLoad(kAwakeAfterAddOrClone);
    }
    // Set after the copy for the copied mesh; the claimed one already carries this ID. Without it
    // the next call would not recognise the mesh and would copy it again.
    instance->m_OwnerInstanceID = GetInstanceID();

    // The renderer's static batch survives the switch to the instance.
    MeshRenderer* renderer = FindRenderer();
    // Must be read before SetSharedMesh, because the renderer's UpdateMesh zeroes the batch range
    // when it switches from one mesh to another.
    const uint16_t first = renderer != nullptr ? renderer->m_RendererData.staticBatchFirstSubMesh : 0;
    const uint16_t count = renderer != nullptr ? renderer->m_RendererData.staticBatchSubMeshCount : 0;
    SetSharedMesh(PPtr<Mesh>(instance));
    if (renderer != nullptr)
    {
        renderer->m_RendererData.staticBatchFirstSubMesh = first;
        renderer->m_RendererData.staticBatchSubMeshCount = count;
        // The bounds worked out during the switch may have used the zeroed range and so covered
        // the whole mesh; they are worked out again for the restored range.
        renderer->UpdateLocalBounds();
    }
    return instance;
}
