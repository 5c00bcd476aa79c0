#include "Game/Console/ConsoleModule.h"

#include <exception>
#include <memory>

#include "Game/Console/DevConsole.h"
#include "Game/TextData/Json.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/ManagedString.h"

namespace Game
{
std::string StoredKey(const char* key)
{
    return std::string(key) + ".json";
}

std::string DamagedKey(const char* key)
{
    return StoredKey(key) + ".bad";
}

bool ConsoleModule::HasStorageKey() const
{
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
    if (text.empty())
        return;
    try
    {
        std::unique_ptr<JsonObject> object = JsonParser::ParseText(text);
        ReadFrom(*object);
    }
    catch (const std::exception& error)
    {
        Reset();
        storage.Write(DamagedKey(key), text);
        const std::string message = std::string("The console's stored ") + key + " does not read (" +
                                    error.what() + "); it was kept as '" + DamagedKey(key) +
                                    "' and starts empty.";
        RazezAraruz::Debug::LogError(scripting::StringNew(message.c_str()));
    }
}
} // namespace Game
