/*
 * Holds the serializers of the save kit in one lazily built registry and finds them by C++ type,
 * by managed class or by stored name. Look-ups and registrations first run Initialise, which fills
 * the registry with the fixed types. Ownership sits in `byType` and `owned`, while `byName` and
 * `byClass` hold plain pointers into them, so a serializer must be owned for as long as either map
 * names it.
 */
#include "Game/Save/Json/SaveKit3Type.h"

#include "Game/Save/Json/SaveKit3Errors.h"
#include "Runtime/Utilities/LazyStatic.h"

#include <unordered_map>
#include <vector>

namespace
{
// Together with std::equal_to<>, `is_transparent` lets `byName` be searched with a
// std::string_view without building a std::string for each look-up.
struct NameHash
{
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};

// Each registry built gets a new generation (never 0), so a serializer cached for a C++ type is
// known to belong to the registry in use.
std::uint64_t g_NextGeneration = 0;

struct RegistryState
{
    // Incremented before use, so the first registry gets 1 and never matches the 0 that
    // GetOrCreate's cache starts with.
    std::uint64_t generation = ++g_NextGeneration;
    bool initialised = false;
    bool initialising = false;
    std::unordered_map<std::type_index, std::unique_ptr<SaveKit3Type>> byType;
    std::unordered_map<std::string, const SaveKit3Type*, NameHash, std::equal_to<>> byName;
    // Managed classes: their serializers (owned here or aliases of byType's) and the kept ones.
    std::unordered_map<const scripting::ClassRecord*, const SaveKit3Type*> byClass;
    std::vector<std::unique_ptr<SaveKit3Type>> owned;
};

// Released by the engine's shutdown walk like every runtime static; the next use builds it again.
RuntimeStatic<RegistryState> s_Registry(kMemSerialization, "SaveKit3", "TypeRegistry");

RegistryState& State()
{
    return *s_Registry;
}
} // namespace

void RaiseNotElementWise(const std::string& name)
{
    SaveKit3Raise(SaveKit3ErrorKind::kNotSupported,
                  "A stored " + name +
                      " cannot be read into existing elements: it is not an array, list, queue, "
                      "stack or dictionary.");
}

void SaveKit3TypeRegistry::Initialise()
{
    RegistryState& state = State();
    // The registration calls below use the registry themselves and come back here; `initialising`
    // ends that recursion and lets them work on the half-filled maps.
    if (state.initialised || state.initialising)
        return;
    state.initialising = true;
    SaveKit3RegisterFixedTypes();
    // Runs second because it aliases serializers that the fixed types have just registered.
    SaveKit3RegisterManagedFixedTypes();
    state.initialising = false;
    state.initialised = true;
    if (state.byType.empty())
        SaveKit3Raise(SaveKit3ErrorKind::kTypeLoad, "The save kit has no type serializers.");
}

std::uint64_t SaveKit3TypeRegistry::Generation()
{
    return State().generation;
}

const SaveKit3Type* SaveKit3TypeRegistry::TryGet(std::type_index type)
{
    Initialise();
    auto it = State().byType.find(type);
    return it == State().byType.end() ? nullptr : it->second.get();
}

const SaveKit3Type* SaveKit3TypeRegistry::FindByName(std::string_view name)
{
    Initialise();
    auto it = State().byName.find(name);
    return it == State().byName.end() ? nullptr : it->second;
}

const SaveKit3Type& SaveKit3TypeRegistry::Add(std::unique_ptr<SaveKit3Type> serializer)
{
    Initialise();
    RegistryState& state = State();
    std::type_index type = serializer->CppType();
    if (state.byType.count(type) != 0)
        SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                      "A serializer for " + serializer->TypeName() + " is already registered.");
    // Taken before the move: the serializer stays at its heap address when its unique_ptr goes
    // into the map, so the reference remains good.
    const SaveKit3Type& added = *serializer;
    // emplace keeps an existing entry. std::map<K, V> and std::unordered_map<K, V> share one
    // stored name, so FindByName returns whichever was registered first, and the other is found by
    // its type alone.
    state.byName.emplace(added.TypeName(), &added);
    state.byType.emplace(type, std::move(serializer));
    return added;
}

std::size_t SaveKit3TypeRegistry::Count()
{
    Initialise();
    return State().byType.size();
}

const SaveKit3Type* SaveKit3TypeRegistry::TryGet(scripting::ClassRecord* klass)
{
    Initialise();
    auto it = State().byClass.find(klass);
    return it == State().byClass.end() ? nullptr : it->second;
}

const SaveKit3Type& SaveKit3TypeRegistry::Add(scripting::ClassRecord* klass, std::unique_ptr<SaveKit3Type> serializer)
{
    Initialise();
    RegistryState& state = State();
    if (state.byClass.count(klass) != 0)
        SaveKit3Raise(SaveKit3ErrorKind::kArgument,
                      "A serializer for " + serializer->TypeName() + " is already registered.");
    const SaveKit3Type& added = *serializer;
    state.owned.push_back(std::move(serializer));
    state.byClass.emplace(klass, &added);
    state.byName.emplace(added.TypeName(), &added);
    return added;
}

void SaveKit3TypeRegistry::AddAlias(scripting::ClassRecord* klass, const SaveKit3Type& serializer)
{
    Initialise();
    // A null class is ignored, and a class that already has a serializer keeps it.
    if (klass != nullptr)
        State().byClass.emplace(klass, &serializer);
}

const SaveKit3Type& SaveKit3TypeRegistry::Keep(std::unique_ptr<SaveKit3Type> serializer)
{
    Initialise();
    const SaveKit3Type& kept = *serializer;
    State().owned.push_back(std::move(serializer));
    return kept;
}
