// Kept managed strings of constant texts (ConstantString.h).

#include "ScriptingRuntime/ConstantString.h"

#include <cstring>
#include <mutex>

#include "ScriptingRuntime/GCHandle.h"

namespace scripting
{
namespace
{
struct KeptText
{
    const char* text;
    GCHandle handle;
};

// A fixed table: keeping a text allocates nothing but its string and handle.
KeptText g_Kept[kConstantStringCapacity] = {};
int g_KeptCount = 0;
std::mutex g_KeptLock;
} // namespace

String* ConstantString(const char* text)
{
    if (text == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_KeptLock);
    int slot = -1;
    for (int i = 0; i < g_KeptCount; ++i)
        if (g_Kept[i].text == text || std::strcmp(g_Kept[i].text, text) == 0)
        {
            if (Object* kept = GCHandleGetTarget(g_Kept[i].handle))
                return static_cast<String*>(kept);
            slot = i; // its handle went with a runtime that is gone: keep a new string in its place
            break;
        }
    String* made = StringNew(text);
    if (made == nullptr)
        return nullptr;
    if (slot < 0 && g_KeptCount < kConstantStringCapacity)
        slot = g_KeptCount++;
    else if (slot < 0)
        return made;
    const GCHandle handle = GCHandleNew(made, false);
    g_Kept[slot] = KeptText{text, handle};
    return made;
}
} // namespace scripting
