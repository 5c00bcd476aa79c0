/*
 * Saves and loads a module's state as JSON text, and sets text that does not read aside. Save lets
 * WriteTo fill an object and writes it under the stored key; Load parses the stored text and
 * passes the object to ReadFrom. When either step of loading throws, the module is reset and
 * SetAsideDamaged keeps the text, reaching the console's storage through StoragePlace.
 */
#include "Game/Console/ConsoleModule.h"

#include <ctime>
#include <exception>
#include <memory>

#include "Game/Console/DevConsole.h"
#include "Game/TextData/Json.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Runtime/DamagedCopies/DamagedCopies.h"
#include "ScriptingRuntime/ManagedString.h"

namespace Game
{
std::string StoredKey(const char* key)
{
    return std::string(key) + ".json";
}

namespace
{
// The storage as the place of a damaged text's copies: the copy is written under its own key (the
// damaged text stays under the stored key until the module next saves over it).
class StoragePlace final : public DamagedCopyPlace
{
public:
    // Both are held by reference: the place must not outlive the storage or the text.
    StoragePlace(ConsoleStorage& storage, const std::u16string& text) : m_Storage(storage), m_Text(text) {}
    DamagedCopyMove Move(const std::string&, const std::string& aside, std::string&) override
    {
        // A name that reads back non-empty is answered as taken, before anything is written to it.
        if (!m_Storage.Read(aside).empty())
            return DamagedCopyMove::kTaken;
        m_Storage.Write(aside, m_Text);
        return DamagedCopyMove::kMoved;
    }
    std::vector<std::string> NamesStartingWith(const std::string& prefix) override
    {
        return m_Storage.KeysStartingWith(prefix);
    }
    void Remove(const std::string& name) override { m_Storage.Remove(name); }

private:
    ConsoleStorage& m_Storage;
    const std::u16string& m_Text;
};
} // namespace

std::string KeepDamagedText(ConsoleStorage& storage, const char* key, const std::u16string& text)
{
    StoragePlace place(storage, text);
    std::string error;
    return SetAsideDamaged(place, StoredKey(key), std::time(nullptr), error);
}

bool ConsoleModule::HasStorageKey() const
{
    // Null and the empty string both mean that the module is not stored.
    const char* key = StorageKey();
    return key != nullptr && key[0] != '\0';
}

void ConsoleModule::Save(ConsoleStorage& storage)
{
    if (!HasStorageKey())
        return;
    JsonObject object;
    WriteTo(object);
    storage.Write(StoredKey(StorageKey()), object.ToString());
}

void ConsoleModule::Load(ConsoleStorage& storage)
{
    if (!HasStorageKey())
        return;
    const char* key = StorageKey();
    const std::u16string text = storage.Read(StoredKey(key));
    // Nothing to read: the module keeps the state it already has, and Reset is not called.
    if (text.empty())
        return;
    try
    {
        std::unique_ptr<JsonObject> object = JsonParser::ParseText(text);
        ReadFrom(*object);
    }
    catch (const std::exception& error)
    {
        // ReadFrom may have filled part of the state before it threw, so the module is reset
        // before anything else.
        Reset();
        const std::string kept = KeepDamagedText(storage, key, text);
        const std::string message =
            std::string("The console's stored ") + key + " does not read (" + error.what() + "); " +
            (kept.empty() ? std::string("it could not be kept") : "it was kept as '" + kept + "'") +
            " and starts empty.";
        RazezAraruz::Debug::LogError(scripting::StringNew(message.c_str()));
    }
}
} // namespace Game
