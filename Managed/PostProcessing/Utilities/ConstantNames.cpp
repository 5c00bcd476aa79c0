/*
 * Finds or makes the managed string for a constant name, holding it by a GC handle so that later
 * calls return the same object.
 */
#include "Managed/PostProcessing/Utilities/ConstantNames.h"

#include <cstring>

#include "ScriptingRuntime/GCHandle.h"

namespace Vantorel::Post
{
namespace
{
struct KeptName
{
    // The caller's pointer, not a copy, so the text must outlive the table, as a literal does.
    const char* text;
    scripting::GCHandle handle;
};

// A fixed table: keeping a name allocates nothing but its string and handle.
KeptName g_Names[kConstantNameCapacity] = {};
int g_NameCount = 0;
} // namespace

scripting::String* ConstantName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (int i = 0; i < g_NameCount; ++i)
        if (g_Names[i].text == name || std::strcmp(g_Names[i].text, name) == 0)
            return static_cast<scripting::String*>(scripting::GCHandleGetTarget(g_Names[i].handle));
    scripting::String* made = scripting::StringNew(name);
    // With the table full or no handle given, the string is still returned but made anew on the
    // next call.
    if (made != nullptr && g_NameCount < kConstantNameCapacity)
        if (const scripting::GCHandle handle = scripting::GCHandleNew(made, false);
            handle != scripting::kInvalidGCHandle)
            g_Names[g_NameCount++] = KeptName{name, handle};
    return made;
}
} // namespace Vantorel::Post
