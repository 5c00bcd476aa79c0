#pragma once
// The base of the console's parts that keep state between runs of the game (the input line, the
// autocomplete, the history, the macro recorder). The console makes its modules once, when it is
// constructed, loads each from its storage and then initialises each, in module order.
//
// A module with a storage key is stored as the JSON text of an object its WriteTo fills, under the
// key with ".json" after it. Stored text that does not read (malformed JSON, a root that is not an
// object, keys missing inside it) never keeps the console from starting: the module is reset to its
// empty state, the text is kept aside as a damaged copy of the stored key (DamagedCopies.h) and one error is
// logged.
//
// Threads: main thread only.

#include <string>

namespace Game
{
struct DevConsole;
class ConsoleStorage;
class DataObject;

class ConsoleModule
{
public:
    explicit ConsoleModule(DevConsole* console) : m_Console(console) {}
    virtual ~ConsoleModule() = default;

    // Runs once, after every module of the console was loaded.
    virtual void Init() {}
    // Empty: the module is not stored.
    virtual const char* StorageKey() const { return ""; }
    virtual void Save(ConsoleStorage& storage);
    virtual void Load(ConsoleStorage& storage);
    virtual void ReadFrom(DataObject&) {}
    virtual void WriteTo(DataObject&) const {}
    bool HasStorageKey() const;

    DevConsole* Console() const { return m_Console; }

protected:
    // Back to the state of a module that read nothing (after stored text that did not read).
    virtual void Reset() {}

    DevConsole* m_Console;
};

// The storage key of a module's stored text ("history.json").
std::string StoredKey(const char* key);
// Keeps a stored text that does not read as a damaged copy of its key
// ("history.json.damaged-<UTC>Z", DamagedCopies.h: the newest three kept); the copy's key, or empty
// when it could not be kept.
std::string KeepDamagedText(ConsoleStorage& storage, const char* key, const std::u16string& text);
} // namespace Game
