// The internal-call map: signature text (or its part before the parameter list) to native function.

#include "RuntimeInternal.h"

#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"

#include <cstring>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace scripting
{
namespace
{
struct InternalCallMap
{
    std::shared_mutex mutex;
    std::unordered_map<std::string, InternalCallFunction> functions;
};

InternalCallMap& Map()
{
    static InternalCallMap* const map = new InternalCallMap; // registrations may run at any time
    return *map;
}

InternalCallFunction Find(InternalCallMap& map, std::string_view name)
{
    auto found = map.functions.find(std::string(name));
    return found != map.functions.end() ? found->second : nullptr;
}
} // namespace

bool InternalCallRegister(const char* name, InternalCallFunction function)
{
    if (name == nullptr || *name == '\0' || function == nullptr)
    {
        detail::Log(LogLevel::kError, "InternalCallRegister: a name and a function are required");
        return false;
    }
    InternalCallMap& map = Map();
    std::unique_lock lock(map.mutex);
    map.functions[name] = function;
    return true;
}

InternalCallFunction InternalCallLookup(const char* signature)
{
    if (signature == nullptr)
        return nullptr;
    InternalCallMap& map = Map();
    std::shared_lock lock(map.mutex);
    const std::string_view text(signature);
    if (InternalCallFunction exact = Find(map, text))
        return exact;
    const std::size_t open = text.find('(');
    return open != std::string_view::npos ? Find(map, text.substr(0, open)) : nullptr;
}

InternalCallFunction InternalCallResolve(const char* signature)
{
    InternalCallFunction function = InternalCallLookup(signature);
    if (function == nullptr)
        Raise(ExceptionNew(MissingMethodException::ManagedClass(), signature != nullptr ? signature : ""));
    return function;
}
} // namespace scripting
