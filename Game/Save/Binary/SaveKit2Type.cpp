/*
 * Keeps one process-wide table of type handlers and answers lookups by C++ type, type-text hash or
 * key byte. The first lookup goes through Table, which runs the installed registration to fill the
 * table; later ones reuse it. The three lookups share one last-found pointer, so a step that
 * destroys handlers has to clear it too. The base-class record methods only log an error, for
 * handlers that do not override them.
 */
#include "Game/Save/Binary/SaveKit2Type.h"

#include "Game/Save/Binary/SaveKit2CoreTypes.h"
#include "Game/Save/Binary/SaveKit2Errors.h"
#include "Game/Save/Binary/SaveKit2Reader.h"
#include "Game/Save/Binary/SaveKit2Writer.h"

#include <unordered_map>

namespace
{
struct HandlerTable
{
    std::vector<std::unique_ptr<SaveKit2Type>> handlers; // registration order
    // Holds indexes into handlers, not pointers, so an entry stays right when Register swaps the
    // handler in its slot.
    std::unordered_map<std::type_index, std::size_t> byType;
    // The enumeration handler served to enumerations without an entry of their own.
    std::unique_ptr<SaveKit2Type> enumHandler = SaveKit2MakeCoreType(SaveKit2CoreType::kEnum);
};

std::unique_ptr<HandlerTable> g_Table;
const SaveKit2Type* g_LastFound = nullptr;
bool g_Initialised = false;
// True while the registration runs, so a lookup made from inside it uses the half-filled table
// instead of starting over.
bool g_Initialising = false;
SaveKit2Registration g_Registration = nullptr;

HandlerTable& Table()
{
    SaveKit2EnsureInitialised();
    if (!g_Table)
        g_Table = std::make_unique<HandlerTable>();
    return *g_Table;
}
} // namespace

// The hash is taken from m_TypeText because typeText has already been moved from; this relies on
// m_TypeText being declared before m_Hash.
SaveKit2Type::SaveKit2Type(std::type_index type, std::string typeText, std::uint8_t keyByte)
    : m_Type(type), m_TypeText(std::move(typeText)),
      m_Hash(static_cast<std::int32_t>(SaveKit2TypeHash(m_TypeText))), m_KeyByte(keyByte)
{
}

void SaveKit2Type::Write(const std::any&, SaveKit2Writer&) const
{
    SaveKit2LogError("the type " + m_TypeText + " is not supported by the binary save format");
}

std::any SaveKit2Type::Read(SaveKit2Reader&) const
{
    SaveKit2LogError("the type " + m_TypeText + " is not supported by the binary save format");
    return std::any();
}

void SaveKit2Type::Fill(SaveKit2Reader&, std::any&) const
{
    SaveKit2LogError("the handler of " + m_TypeText + " cannot read into an existing object");
}

std::any SaveKit2Type::ReadCollection(SaveKit2Reader&, SaveKit2CollectionCode) const
{
    SaveKit2LogError("the type " + m_TypeText + " is not supported by the binary save format");
    return std::any();
}

std::any SaveKit2Type::ReadArrayOfRank(SaveKit2Reader&) const
{
    SaveKit2LogError("the type " + m_TypeText + " is not supported by the binary save format");
    return std::any();
}

// Does not initialise by itself: a handler registered earlier is dropped when
// SaveKit2EnsureInitialised builds its new table. Replacing a handler destroys the old one, so
// pointers taken to it before are no longer valid.
const SaveKit2Type& SaveKit2Type::Register(std::unique_ptr<SaveKit2Type> handler)
{
    if (!g_Table)
        g_Table = std::make_unique<HandlerTable>();
    HandlerTable& table = *g_Table;
    g_LastFound = nullptr;
    auto found = table.byType.find(handler->Type());
    if (found != table.byType.end())
    {
        table.handlers[found->second] = std::move(handler);
        return *table.handlers[found->second];
    }
    table.byType.emplace(handler->Type(), table.handlers.size());
    table.handlers.push_back(std::move(handler));
    return *table.handlers.back();
}

// A miss returns null and empties the last-found slot; the TypeFor template turns that null into
// EnumHandler for enumerations.
const SaveKit2Type* SaveKit2Type::TypeFor(std::type_index type)
{
    HandlerTable& table = Table();
    if (g_LastFound != nullptr && g_LastFound->Type() == type)
        return g_LastFound;
    auto found = table.byType.find(type);
    g_LastFound = found == table.byType.end() ? nullptr : table.handlers[found->second].get();
    return g_LastFound;
}

const SaveKit2Type* SaveKit2Type::TypeForHash(std::int32_t hash)
{
    HandlerTable& table = Table();
    if (g_LastFound != nullptr && g_LastFound->Hash() == hash)
        return g_LastFound;
    for (const auto& handler : table.handlers)
        if (handler->Hash() == hash)
            return g_LastFound = handler.get();
    return nullptr;
}

const SaveKit2Type* SaveKit2Type::TypeForKey(std::uint8_t key)
{
    HandlerTable& table = Table();
    if (g_LastFound != nullptr && g_LastFound->KeyByte() == key)
        return g_LastFound;
    for (const auto& handler : table.handlers)
        if (handler->KeyByte() == key)
            return g_LastFound = handler.get();
    return nullptr;
}

// This handler sits outside the handlers list, so Count and All leave it out.
const SaveKit2Type& SaveKit2Type::EnumHandler()
{
    return *Table().enumHandler;
}

std::size_t SaveKit2Type::Count()
{
    return Table().handlers.size();
}

std::vector<const SaveKit2Type*> SaveKit2Type::All()
{
    std::vector<const SaveKit2Type*> all;
    for (const auto& handler : Table().handlers)
        all.push_back(handler.get());
    return all;
}

void SaveKit2Type::ResetTable()
{
    g_Table.reset();
    g_LastFound = nullptr;
    g_Initialised = false;
}

void SaveKit2EnsureInitialised()
{
    if (g_Initialised || g_Initialising)
        return;
    g_Initialising = true;
    g_Table = std::make_unique<HandlerTable>();
    g_LastFound = nullptr;
    try
    {
        (g_Registration ? g_Registration : &SaveKit2RegisterCoreTypes)();
    }
    catch (...)
    {
        // g_Initialised stays false here, so the next use builds a new table and runs the
        // registration again.
        g_Initialising = false;
        throw;
    }
    g_Initialising = false;
    g_Initialised = true;
}

bool SaveKit2IsInitialised()
{
    return g_Initialised;
}

// Only stores the pointer; a table already built stays as it is until ResetTable and the next use.
void SaveKit2SetRegistration(SaveKit2Registration registration)
{
    g_Registration = registration;
}
