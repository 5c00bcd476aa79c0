#include "Managed/PostProcessing/Utilities/FieldAttributes.h"

#include "Managed/PostProcessing/Utilities/EffectUtils.h"
#include "Managed/PostProcessing/Utilities/PostProcessingNames.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRenderers.h"
#include "ScriptingRuntime/ManagedException.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/Runtime.h"
#include "ScriptingRuntime/StaticFields.h"

namespace Vantorel::Post
{
namespace
{
PrimitiveMeshCacheStatics* Statics()
{
    return scripting::StaticsOf<PrimitiveMeshCache, PrimitiveMeshCacheStatics>();
}

// The primitive's shared mesh; the object is destroyed (deferred), the engine's mesh stays.
RazezAraruz::Mesh* MeshOf(RazezAraruz::GameObject* object)
{
    auto* filter = object->GetComponent<RazezAraruz::MeshFilter>();
    auto* mesh = filter != nullptr ? static_cast<RazezAraruz::Mesh*>(filter->get_sharedMesh()) : nullptr;
    EffectUtils::SafeDestroy(object);
    return mesh;
}

scripting::SystemType* TypeOfClass(scripting::ClassRecord* klass)
{
    return RazezAraruz::Object::TypeOf(klass);
}
} // namespace

void LabelAttribute::Construct(scripting::String* text)
{
    label = text;
}

void UpperBoundAttribute::Construct(float bound)
{
    max = bound;
}

void LowerBoundAttribute::Construct(float bound)
{
    min = bound;
}

void BoundsAttribute::Construct(float lower, float upper)
{
    min = lower;
    max = upper;
}

void PrimitiveMeshCache::StaticConstructor()
{
    PrimitiveMeshCacheStatics* statics = Statics();
    statics->meshes = PrimitiveMeshMap::New();
    statics->colliderPrimitives = ColliderPrimitiveMap::New();
    statics->colliderPrimitives->Add(TypeOfClass(RazezAraruz::BoxCollider::ManagedClass()), kPrimitiveCube);
    statics->colliderPrimitives->Add(TypeOfClass(RazezAraruz::SphereCollider::ManagedClass()),
                                     kPrimitiveSphere);
    statics->colliderPrimitives->Add(TypeOfClass(RazezAraruz::CapsuleCollider::ManagedClass()),
                                     kPrimitiveCapsule);
}

RazezAraruz::Mesh* PrimitiveMeshCache::GetColliderMesh(RazezAraruz::Collider* collider)
{
    if (collider == nullptr)
        scripting::RaiseNullReference();
    scripting::ClassRecord* klass = scripting::ObjectGetClass(collider);
    if (klass == RazezAraruz::MeshCollider::ManagedClass())
        return static_cast<RazezAraruz::MeshCollider*>(static_cast<RazezAraruz::Component*>(collider))
            ->get_sharedMesh();
    const std::int32_t primitive = Statics()->colliderPrimitives->Get(TypeOfClass(klass));
    return GetPrimitive(static_cast<RazezAraruz::PrimitiveType>(primitive));
}

RazezAraruz::Mesh* PrimitiveMeshCache::GetPrimitive(RazezAraruz::PrimitiveType type)
{
    PrimitiveMeshMap* meshes = Statics()->meshes;
    RazezAraruz::Mesh* mesh = nullptr;
    if (meshes->TryGetValue(static_cast<std::int32_t>(type), mesh))
        return mesh;
    // A type the engine makes no primitive of (no game object) is not remembered.
    RazezAraruz::GameObject* object = RazezAraruz::GameObject::CreatePrimitive(type);
    if (object == nullptr)
        return nullptr;
    mesh = MeshOf(object);
    meshes->Add(static_cast<std::int32_t>(type), mesh);
    return mesh;
}

RazezAraruz::Mesh* PrimitiveMeshCache::GetBuiltinMesh(RazezAraruz::PrimitiveType type)
{
    RazezAraruz::GameObject* object = RazezAraruz::GameObject::CreatePrimitive(type);
    return object != nullptr ? MeshOf(object) : nullptr;
}

#define SCRIPTING_MEMBERS_DEFINE LabelAttribute
#include "Managed/PostProcessing/Utilities/LabelAttribute.members.inc"
#define SCRIPTING_MEMBERS_DEFINE UpperBoundAttribute
#include "Managed/PostProcessing/Utilities/UpperBoundAttribute.members.inc"
#define SCRIPTING_MEMBERS_DEFINE LowerBoundAttribute
#include "Managed/PostProcessing/Utilities/LowerBoundAttribute.members.inc"
#define SCRIPTING_MEMBERS_DEFINE BoundsAttribute
#include "Managed/PostProcessing/Utilities/BoundsAttribute.members.inc"
#define SCRIPTING_MEMBERS_DEFINE PrimitiveMeshCache
#include "Managed/PostProcessing/Utilities/PrimitiveMeshCache.members.inc"
} // namespace Vantorel::Post

SCRIPTING_CLASS(Vantorel::Post::LabelAttribute, Vantorel::Post::kPostProcessingNamespace, "LabelAttribute",
                Vantorel::Post::kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    using namespace Vantorel::Post;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Utilities/LabelAttribute.members.inc"
}

SCRIPTING_CLASS(Vantorel::Post::UpperBoundAttribute, Vantorel::Post::kPostProcessingNamespace,
                "UpperBoundAttribute", Vantorel::Post::kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    using namespace Vantorel::Post;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Utilities/UpperBoundAttribute.members.inc"
}

SCRIPTING_CLASS(Vantorel::Post::LowerBoundAttribute, Vantorel::Post::kPostProcessingNamespace,
                "LowerBoundAttribute", Vantorel::Post::kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    using namespace Vantorel::Post;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Utilities/LowerBoundAttribute.members.inc"
}

SCRIPTING_CLASS(Vantorel::Post::BoundsAttribute, Vantorel::Post::kPostProcessingNamespace, "BoundsAttribute",
                Vantorel::Post::kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed);
    using namespace Vantorel::Post;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Utilities/BoundsAttribute.members.inc"
}

SCRIPTING_CLASS(Vantorel::Post::PrimitiveMeshCache, Vantorel::Post::kPostProcessingNamespace,
                "PrimitiveMeshCache", Vantorel::Post::kPostProcessingFileName)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeAbstract | scripting::kTypeSealed);
    using namespace Vantorel::Post;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/PostProcessing/Utilities/PrimitiveMeshCache.members.inc"
}
