/*
 * Keeps a process-wide map from names to class pointers under one mutex; registering replaces or
 * erases an entry, and a look-up hands out the bare pointer, which the map never deletes.
 */
#include "PlatformDependent/Linux/Foundation/NSClassRegistry.h"

#include <map>
#include <mutex>

namespace
{
struct Registry
{
    std::mutex mutex;
    std::map<std::string, NSRegisteredClass*> classes;
};

Registry& TheRegistry()
{
    // Built on first use, so registrations made during static initialisation find it ready.
    static Registry registry;
    return registry;
}
} // namespace

void NSRegisterClass(const char* name, NSRegisteredClass* klass)
{
    if (name == nullptr)
        return;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    if (klass == nullptr)
        registry.classes.erase(name);
    else
        registry.classes[name] = klass;
}

NSRegisteredClass* NSClassFromString(const char* name)
{
    if (name == nullptr)
        return nullptr;
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto it = registry.classes.find(name);
    return it != registry.classes.end() ? it->second : nullptr;
}
