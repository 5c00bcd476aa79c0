#pragma once
// The registered native audio plug-in libraries. A library linked into the program registers its
// definitions function by its own call; the registry also reaches the native plug-in table's
// records (Runtime/Misc/NativePlugins.h), whose audio word answers the same question. Libraries are
// numbered: first the registered functions in registration order, then the table's records.
//
// A definitions function writes a pointer to its array of definition pointers and returns their
// count. Main thread only.

#include <cstddef>
#include <cstdint>

struct AudioPluginEffectDefinition;

using AudioPluginDefinitionsFunction = int32_t (*)(AudioPluginEffectDefinition*** definitions);

class AudioPluginLibraryRegistry
{
public:
    static constexpr size_t kMaxLibraries = 64;

    // False (logged) for null, a function already registered, or a full registry.
    static bool Register(AudioPluginDefinitionsFunction function);
    // False when the function is not registered.
    static bool Unregister(AudioPluginDefinitionsFunction function);
    static size_t GetLibraryCount();
    // Library i's definitions: the array in `definitions` and its count; 0 (and null) for an index
    // out of range, a library without definitions or a negative answer.
    static int32_t GetEffectDefinitions(size_t library, AudioPluginEffectDefinition*** definitions);
};
