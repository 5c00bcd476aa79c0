/*
 * Edits the console's managed list in place and holds no entries itself, so several views of one
 * console see the same lines. Add and Clear change the list and then call Save, while WriteTo and
 * ReadFrom copy it to and from a data object under kListKey. ReadFrom appends, so the list has to
 * be empty beforehand if old lines are not to stay.
 */
#include "Game/Console/CommandHistory.h"

#include "Game/Console/DevConsole.h"
#include "Game/TextData/Json.h"
#include "ScriptingRuntime/List.h"
#include "ScriptingRuntime/ManagedString.h"

namespace Game
{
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
        // With 50 entries, index 0 goes first and the list is back at 50 after Add.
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

void CommandHistory::Reset()
{
    // Unlike Clear, this does not save, so the stored text stays as it was.
    m_Console->m_History->Clear();
}

void CommandHistory::Save()
{
    ConsoleModule::Save(m_Console->Storage());
}

void CommandHistory::Load()
{
    ConsoleModule::Load(m_Console->Storage());
}
} // namespace Game
