// The internal-call map: signature text (or its part before the parameter list) to native function and
// the text of its type; and the list of declared managed slots.

#include "RuntimeInternal.h"

#include "ScriptingRuntime/InternalCalls.h"
#include "ScriptingRuntime/ManagedException.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace scripting
{
namespace
{
struct Registered
{
    InternalCallFunction function = nullptr;
    const char* typeText = nullptr; // null: registered without a type
};

// Two independent locks: `mutex` guards the functions, shared by lookups and exclusive for
// registration, while `declarationMutex` guards both declaration lists.
struct InternalCallMap
{
    std::shared_mutex mutex;
    std::unordered_map<std::string, Registered> functions;
    std::mutex declarationMutex;
    std::vector<InternalCallDeclaration> declarations;
    std::vector<InternalCallDeclaration> laterDeclarations;
};

InternalCallMap& Map()
{
    // Never deleted, so the map stays usable while static objects are being destroyed at exit.
    static InternalCallMap* const map = new InternalCallMap; // registrations may run at any time
    return *map;
}

// The pointer leads into the map, so it may be used only while the caller holds the lock.
const Registered* Find(InternalCallMap& map, std::string_view name)
{
    auto found = map.functions.find(std::string(name));
    return found != map.functions.end() ? &found->second : nullptr;
}

// Copied out under the lock: a later registration may replace the entry.
Registered LookupEntry(const char* signature)
{
    if (signature == nullptr)
        return {};
    InternalCallMap& map = Map();
    std::shared_lock lock(map.mutex);
    const std::string_view text(signature);
    // The full signature wins over the short form. A lookup of "N.C::M(int)" tries that text first
    // and then "N.C::M", so one short registration serves each overload that has no entry of its
    // own.
    if (const Registered* exact = Find(map, text))
        return *exact;
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos)
        return {};
    const Registered* shortForm = Find(map, text.substr(0, open));
    return shortForm != nullptr ? *shortForm : Registered{};
}

// A missing type on either side counts as agreement; otherwise the texts must match character for
// character.
bool TypesAgree(const Registered& entry, const char* typeText)
{
    return entry.typeText == nullptr || typeText == nullptr || std::strcmp(entry.typeText, typeText) == 0;
}
} // namespace

bool InternalCallRegister(const char* name, InternalCallFunction function)
{
    return InternalCallRegisterTyped(name, function, nullptr);
}

bool InternalCallRegisterTyped(const char* name, InternalCallFunction function, const char* typeText)
{
    if (name == nullptr || *name == '\0' || function == nullptr)
    {
        detail::Log(LogLevel::kError, "InternalCallRegister: a name and a function are required");
        return false;
    }
    InternalCallMap& map = Map();
    std::unique_lock lock(map.mutex);
    // Registering a name again replaces its entry, type included. The name is copied, but typeText
    // is kept as a pointer and must stay valid as long as the entry is in use.
    map.functions[name] = Registered{function, typeText};
    return true;
}

// Returns null for an unknown or null signature, where InternalCallResolve raises.
InternalCallFunction InternalCallLookup(const char* signature)
{
    return LookupEntry(signature).function;
}

const char* InternalCallLookupTypeText(const char* signature)
{
    return LookupEntry(signature).typeText;
}

InternalCallFunction InternalCallResolve(const char* signature)
{
    return InternalCallResolveTyped(signature, nullptr);
}

InternalCallFunction InternalCallResolveTyped(const char* signature, const char* typeText)
{
    const Registered entry = LookupEntry(signature);
    if (entry.function == nullptr)
        Raise(ExceptionNew(MissingMethodException::ManagedClass(), signature != nullptr ? signature : ""));
    if (!TypesAgree(entry, typeText))
    {
        // All three texts are non-null here: a null signature finds no function, and TypesAgree
        // accepts a null type.
        const std::string message =
            std::string(signature) + ": registered as " + entry.typeText + ", called as " + typeText;
        Raise(ExceptionNew(MissingMethodException::ManagedClass(), message.c_str()));
    }
    return entry.function;
}

// Applies the same tests as InternalCallResolveTyped but reports the outcome as a value and does
// not raise.
InternalCallCheck InternalCallCheckTyped(const char* signature, const char* typeText)
{
    const Registered entry = LookupEntry(signature);
    if (entry.function == nullptr)
        return InternalCallCheck::kMissing;
    return TypesAgree(entry, typeText) ? InternalCallCheck::kResolved : InternalCallCheck::kTypeMismatch;
}

// Records a slot without looking up or registering a function. The type is given as a function
// that is only stored here, not called. Repeated declarations are kept as separate entries.
bool InternalCallDeclare(const char* signature, const char* (*typeText)(), bool later)
{
    if (signature == nullptr || typeText == nullptr)
    {
        detail::Log(LogLevel::kError, "InternalCallDeclare: a signature and a type are required");
        return false;
    }
    InternalCallMap& map = Map();
    std::lock_guard lock(map.declarationMutex);
    (later ? map.laterDeclarations : map.declarations).push_back(InternalCallDeclaration{signature, typeText});
    return true;
}

std::size_t InternalCallLaterDeclarationCount()
{
    InternalCallMap& map = Map();
    std::lock_guard lock(map.declarationMutex);
    return map.laterDeclarations.size();
}

// The count and each entry are read under separate locks. Entries are only ever appended, so an
// index below an earlier count stays valid; one out of range gives a pair of nulls.
InternalCallDeclaration InternalCallLaterDeclarationAt(std::size_t index)
{
    InternalCallMap& map = Map();
    std::lock_guard lock(map.declarationMutex);
    return index < map.laterDeclarations.size() ? map.laterDeclarations[index]
                                                : InternalCallDeclaration{nullptr, nullptr};
}

std::size_t InternalCallDeclarationCount()
{
    InternalCallMap& map = Map();
    std::lock_guard lock(map.declarationMutex);
    return map.declarations.size();
}

InternalCallDeclaration InternalCallDeclarationAt(std::size_t index)
{
    InternalCallMap& map = Map();
    std::lock_guard lock(map.declarationMutex);
    return index < map.declarations.size() ? map.declarations[index]
                                           : InternalCallDeclaration{nullptr, nullptr};
}
} // namespace scripting
