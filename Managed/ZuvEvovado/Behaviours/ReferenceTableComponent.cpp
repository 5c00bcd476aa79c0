// ZuvEvovado.ReferenceTableComponent (see ReferenceTableComponent.h) and the registration of the
// KeyValueListDictionary definition.

#include "Managed/ZuvEvovado/Behaviours/ReferenceTableComponent.h"

#include "Managed/RazezAraruz.CoreModule/CoreModuleAttributes.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"

namespace ZuvEvovado
{
namespace
{
// A stored private field of the component.
scripting::FieldRecord& StoredTableField(scripting::FieldRecord& field)
{
    return scripting::AddAttribute<RazezAraruz::SerializeField>(field);
}

// Gives the dictionary that the four reference operations work on, and raises
// NullReferenceException when the table or its dictionary is missing, so none of them has to test
// for it.
ReferenceTable::Map* Live(ReferenceTable* table)
{
    if (table == nullptr || table->get_dictionary() == nullptr)
        scripting::RaiseNullReference();
    return table->get_dictionary();
}
} // namespace

#define SCRIPTING_MEMBERS_DEFINE ReferenceTableComponent
#include "Managed/ZuvEvovado/Behaviours/ReferenceTableComponent.members.inc"
void ReferenceTableComponent::Construct()
{
    // New also gives the table its empty lists and dictionary, so references can be set right
    // after construction.
    m_Table = ReferenceTable::New();
}

ReferenceTable* ReferenceTableComponent::get_table()
{
    return m_Table;
}

void ReferenceTableComponent::SetReference(RazezAraruz::PropertyName id, RazezAraruz::Object* value)
{
    // Only the live dictionary changes here; the stored lists follow at the table's next
    // OnBeforeSerialize.
    Live(m_Table)->Set(id, value);
}

RazezAraruz::Object* ReferenceTableComponent::GetReference(RazezAraruz::PropertyName id, bool& found)
{
    RazezAraruz::Object* value = nullptr;
    // An id can be present with a null object, so callers must read found, not the result, to tell
    // that from a missing id.
    found = Live(m_Table)->TryGetValue(id, value);
    if (!found)
        value = nullptr;
    return value;
}

void ReferenceTableComponent::ClearReference(RazezAraruz::PropertyName id)
{
    Live(m_Table)->Remove(id);
}

void ReferenceTableComponent::CopyReference(RazezAraruz::PropertyName fromId, RazezAraruz::PropertyName toId)
{
    RazezAraruz::Object* value = nullptr;
    // When fromId is missing, toId keeps what it had; when fromId holds null, that null is copied
    // over.
    if (Live(m_Table)->TryGetValue(fromId, value))
        Live(m_Table)->Set(toId, value);
}
} // namespace ZuvEvovado

SCRIPTING_CLASS(ZuvEvovado::KeyValueListDictionaryDefinition, ZuvEvovado::kZuvEvovadoNamespace,
                "KeyValueListDictionary`2", ZuvEvovado::kZuvEvovadoFileName)
{
    // Registers the open generic type under the same name its closed instances use; each instance
    // supplies its own key and value classes in Describe.
    builder.GenericDefinition();
}

SCRIPTING_CLASS(ZuvEvovado::ReferenceTableComponent, ZuvEvovado::kZuvEvovadoNamespace, "ReferenceTableComponent",
                ZuvEvovado::kZuvEvovadoFileName)
{
    using namespace ZuvEvovado;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/ZuvEvovado/Behaviours/ReferenceTableComponent.members.inc"
}
