/*
 * Keeps one process-wide pointer to a function table and routes material queries through it. The
 * accessors first go through MaterialFor, which hands back the table only when one is installed
 * and the object is of the table's class, and otherwise logs under the accessor's name; the
 * accessor then answers 0. The pointer is borrowed, so the table's owner keeps it alive.
 */
#include "Runtime/Shaders/MaterialServices.h"

#include <atomic>

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
std::atomic<const MaterialServices*> g_MaterialServices{nullptr};

const MaterialServices* MaterialFor(const Object* material, const char* operation)
{
    const MaterialServices* services = g_MaterialServices.load(std::memory_order_acquire);
    if (services == nullptr)
    {
        ErrorStringMsg("%s: no material implementation is installed", operation);
        return nullptr;
    }
    // Exact comparison: an object of a derived class is refused too. Reading `type` without a test
    // relies on SetMaterialServices having refused tables without one.
    if (material == nullptr || material->GetRuntimeType() != services->type)
    {
        ErrorStringMsg("%s: the object is not a %s", operation, services->type->className);
        return nullptr;
    }
    return services;
}
} // namespace

bool SetMaterialServices(const MaterialServices* services)
{
    if (services != nullptr && (services->type == nullptr || services->getShader == nullptr ||
                                services->getTextureCount == nullptr || services->getTextureAt == nullptr))
    {
        ErrorString("SetMaterialServices: the table needs a class and every function");
        return false;
    }
    // Release pairs with the acquire loads, so a reader that sees the pointer also sees the table
    // contents written before it.
    g_MaterialServices.store(services, std::memory_order_release);
    return true;
}

const MaterialServices* GetMaterialServices()
{
    return g_MaterialServices.load(std::memory_order_acquire);
}

int32_t MaterialGetShader(const Object* material)
{
    const MaterialServices* services = MaterialFor(material, "MaterialGetShader");
    return services != nullptr ? services->getShader(*material) : 0;
}

size_t MaterialGetTextureCount(const Object* material)
{
    const MaterialServices* services = MaterialFor(material, "MaterialGetTextureCount");
    return services != nullptr ? services->getTextureCount(*material) : 0;
}

int32_t MaterialGetTextureAt(const Object* material, size_t index)
{
    const MaterialServices* services = MaterialFor(material, "MaterialGetTextureAt");
    // The range check sits here so that the installed function only gets indices below its own
    // count.
    if (services == nullptr || index >= services->getTextureCount(*material))
        return 0;
    return services->getTextureAt(*material, index);
}

Object* GetBuiltinDefaultMaterial(BuiltinMaterialKind kind)
{
    (void)kind;
    return nullptr;
}
