#include "Game/Console/CommandHistory.h"

#include "Game/Console/DevConsole.h"
#include "Game/TextData/Json.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "ScriptingRuntime/List.h"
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

std::int32_t CommandHistory::Count() const
{
    return m_Console->m_History->GetCount();
}

std::u16string CommandHistory::Get(std::int32_t index) const
{
    return index >= 0 && index < Count() ? TextOf(m_Console->m_History->Data()[index]) : std::u16string();
}

void CommandHistory::Add(std::u16string_view line)
{
    scripting::List<scripting::String*>* entries = m_Console->m_History;
    const std::int32_t count = entries->GetCount();
    if (count == 0 || TextOf(entries->Data()[count - 1]) != line)
    {
        if (count >= kMaxEntries)
            entries->RemoveAt(0);
        entries->Add(NewText(line));
    }
    Save();
}

void CommandHistory::Clear()
{
    m_Console->m_History->Clear();
    Save();
}

void CommandHistory::WriteTo(DataObject& target) const
{
    DataList& list = target.AddList(kListKey);
    for (std::int32_t i = 0; i < Count(); ++i)
        list.Add(Get(i));
}

void CommandHistory::ReadFrom(DataObject& source)
{
    DataList* list = source.TryGetList(kListKey);
    if (list == nullptr)
        return;
    for (std::int32_t i = 0; i < list->Count(); ++i)
        m_Console->m_History->Add(NewText(list->ReadNextString()));
}

void CommandHistory::Save()
{
    JsonObject object;
    WriteTo(object);
    m_Console->Storage().Write(StoredKey(kStorageKey), object.ToString());
}

void CommandHistory::Load()
{
    ConsoleStorage& storage = m_Console->Storage();
    const std::u16string text = storage.Read(StoredKey(kStorageKey));
    if (text.empty())
        return;
    try
    {
        std::unique_ptr<JsonObject> object = JsonParser::ParseText(text);
        ReadFrom(*object);
    }
    catch (const std::exception& error)
    {
        m_Console->m_History->Clear();
        storage.Write(DamagedKey(kStorageKey), text);
        const std::string message = std::string("The console's stored history does not read (") +
                                    error.what() + "); it was kept as '" + DamagedKey(kStorageKey) +
                                    "' and the history starts empty.";
        RazezAraruz::Debug::LogError(scripting::StringNew(message.c_str()));
    }
}
} // namespace Game
