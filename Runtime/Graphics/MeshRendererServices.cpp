/*
 * Keeps one function table for mesh filters and one for renderers in two atomic pointers and
 * routes the public calls through them. An operation first hands its object to a lookup helper,
 * which loads the table once, checks the object's class against it and returns that same pointer.
 * A null result means the error is already logged, so the caller just returns its failure value.
 * The setters check a table's members before publishing it, which lets the operations call through
 * the function pointers without testing them again.
 */
#include "Runtime/Graphics/MeshRendererServices.h"

#include <atomic>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
std::atomic<const MeshFilterServices*> g_MeshFilterServices{nullptr};
std::atomic<const RendererServices*> g_RendererServices{nullptr};

const MeshFilterServices* MeshFilterFor(const Object* meshFilter, const char* operation)
{
    const MeshFilterServices* services = g_MeshFilterServices.load(std::memory_order_acquire);
    if (services == nullptr)
    {
        ErrorStringMsg("%s: no mesh filter implementation is installed", operation);
        return nullptr;
    }
    // Types are compared for identity, so an object of a class derived from the table's type is
    // refused too.
    if (meshFilter == nullptr || meshFilter->GetRuntimeType() != services->type)
    {
        ErrorStringMsg("%s: the object is not a %s", operation, services->type->className);
        return nullptr;
    }
    return services;
}

const RendererServices* RendererFor(const Object* renderer, const char* operation)
{
    const RendererServices* services = g_RendererServices.load(std::memory_order_acquire);
    if (services == nullptr)
    {
        ErrorStringMsg("%s: no renderer implementation is installed", operation);
        return nullptr;
    }
    // Derived classes pass here, unlike in MeshFilterFor, because the table's type is a base
    // class.
    if (renderer == nullptr || !renderer->IsDerivedFrom(services->type))
    {
        ErrorStringMsg("%s: the object is not a %s", operation, services->type->className);
        return nullptr;
    }
    return services;
}
} // namespace

bool SetMeshFilterServices(const MeshFilterServices* services)
{
    // Null skips the member checks and reaches the store, which removes the table; a refused table
    // returns earlier and leaves the previous one installed.
    if (services != nullptr && (services->type == nullptr || services->getSharedMesh == nullptr ||
                                services->setSharedMesh == nullptr))
    {
        ErrorString("SetMeshFilterServices: the table needs a class and both functions");
        return false;
    }
    // Release pairs with the acquire loads: whoever sees the new pointer also sees the table
    // contents written before it.
    g_MeshFilterServices.store(services, std::memory_order_release);
    return true;
}

bool SetRendererServices(const RendererServices* services)
{
    // getFurtherReferences is required although no operation here calls it; it is reached through
    // GetRendererServices.
    if (services != nullptr && (services->type == nullptr || services->getMaterialCount == nullptr ||
                                services->getMaterialAt == nullptr || services->setMaterialAt == nullptr ||
                                services->getFurtherReferences == nullptr))
    {
        ErrorString("SetRendererServices: the table needs a class and every function");
        return false;
    }
    g_RendererServices.store(services, std::memory_order_release);
    return true;
}

const MeshFilterServices* GetMeshFilterServices()
{
    return g_MeshFilterServices.load(std::memory_order_acquire);
}

const RendererServices* GetRendererServices()
{
    return g_RendererServices.load(std::memory_order_acquire);
}

bool MeshFilterSetSharedMesh(Object* meshFilter, int32_t meshInstanceID)
{
    const MeshFilterServices* services = MeshFilterFor(meshFilter, "MeshFilterSetSharedMesh");
    if (services == nullptr)
        return false;
    services->setSharedMesh(*meshFilter, meshInstanceID);
    return true;
}

int32_t MeshFilterGetSharedMesh(const Object* meshFilter)
{
    const MeshFilterServices* services = MeshFilterFor(meshFilter, "MeshFilterGetSharedMesh");
    return services != nullptr ? services->getSharedMesh(*meshFilter) : 0;
}

bool RendererSetMaterialAt(Object* renderer, int32_t materialInstanceID, int32_t index)
{
    const RendererServices* services = RendererFor(renderer, "RendererSetMaterialAt");
    if (services == nullptr)
        return false;
    // Tested while still signed: cast to size_t, -1 would become a huge index, and setMaterialAt
    // grows the list up to the index it gets.
    if (index < 0 || index >= kRendererMaxMaterialSlots)
    {
        ErrorStringMsg("RendererSetMaterialAt: material index %d is outside 0..%d", index,
                       kRendererMaxMaterialSlots - 1);
        return false;
    }
    services->setMaterialAt(*renderer, materialInstanceID, size_t(index));
    return true;
}

size_t RendererGetMaterialCount(const Object* renderer)
{
    const RendererServices* services = RendererFor(renderer, "RendererGetMaterialCount");
    return services != nullptr ? services->getMaterialCount(*renderer) : 0;
}

int32_t RendererGetMaterialAt(const Object* renderer, size_t index)
{
    const RendererServices* services = RendererFor(renderer, "RendererGetMaterialAt");
    // An index past the end gives 0 without a log: with 2 materials, index 1 reaches getMaterialAt
    // and index 2 does not.
    if (services == nullptr || index >= services->getMaterialCount(*renderer))
        return 0;
    return services->getMaterialAt(*renderer, index);
}
