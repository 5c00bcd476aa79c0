#pragma once
// The seam through which serialization reaches the scripting bridge for objects whose stored layout
// depends on a script class (script behaviours). The bridge sits above this area, so it installs
// the table at start-up and removes it (null) at shutdown; until then every caller behaves as if no
// script class could be found, which is what a player without managed code needs.
//
// Threads: the table is installed and read atomically, so any thread may read the current table.
// The functions themselves run on the thread that reads the file (main or loading thread).

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Runtime/Utilities/CoreString.h"

class Object;
class TypeTree;

struct ScriptLayoutServices
{
    // Builds into `tree` the current layout of `behaviour` with the fields of the script class of the
    // script object scriptInstanceID, although the behaviour's script is not bound yet (a behaviour
    // read from a file learns its script from the data being read). outClassName receives the script
    // class's name (with its namespace). False when the script or its class cannot be had; the tree
    // is then unchanged and outClassName empty.
    bool (*buildScriptBehaviourTypeTree)(Object& behaviour, int32_t scriptInstanceID, uint32_t options,
                                         TypeTree& tree, core::string& outClassName) = nullptr;
    // The name of the script class the behaviour is bound to (with its namespace); false when it has
    // none.
    bool (*getBoundScriptClassName)(const Object& behaviour, core::string& outClassName) = nullptr;
    // Attaches the calling thread to the managed runtime before it reads script objects; does
    // nothing on the main thread, on an attached thread or without a runtime.
    void (*attachReadingThread)() = nullptr;
    // Byte size of a managed object (its header included), 0 when it is unknown.
    size_t (*managedInstanceSize)(const void* managedObject) = nullptr;
};

namespace script_layout_detail
{
inline std::atomic<const ScriptLayoutServices*> g_Services{nullptr};
} // namespace script_layout_detail

// The table stays owned by the caller and must outlive its installation.
inline void InstallScriptLayoutServices(const ScriptLayoutServices* services)
{
    script_layout_detail::g_Services.store(services, std::memory_order_release);
}
inline const ScriptLayoutServices* GetScriptLayoutServices()
{
    return script_layout_detail::g_Services.load(std::memory_order_acquire);
}
