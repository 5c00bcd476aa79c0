// The process-wide list of member-table rows and the look-ups of a row's registered method or field
// (MemberTable.h).

#include "ScriptingRuntime/MemberTable.h"

#include <mutex>
#include <vector>

#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"

namespace scripting
{
namespace
{
// Collects pointers to member rows in the order they are declared and finds the registered method
// or field a row describes. The list is guarded by its own mutex and only grows; it stores the
// pointers themselves, so a declared row must stay alive. The look-ups do not use the list: they
// take a row, call its class and type functions at that moment, and scan the class's members.
struct MemberRows
{
    std::mutex mutex;
    std::vector<const MemberRow*> rows;
};

MemberRows& Rows()
{
    static MemberRows* const rows = new MemberRows; // outlives every static destructor
    return *rows;
}

bool SameTypes(const MethodRecord& method, const MemberRow& row)
{
    // Sizes are compared first so the loop can index both lists. Types are compared by address, so
    // both sides must refer to the same type record.
    if (method.m_Parameters.size() != row.parameterCount || method.m_ReturnType != row.result())
        return false;
    for (std::size_t i = 0; i < row.parameterCount; ++i)
        if (method.m_Parameters[i] != row.parameters[i]())
            return false;
    return true;
}
} // namespace

void MemberRowDeclare(const MemberRow* row)
{
    if (row == nullptr)
        return;
    // Done before the lock is taken, so the rows mutex is not held during the call.
    if (row->signature != nullptr)
        InternalCallDeclare(row->signature, row->typeText);
    MemberRows& rows = Rows();
    std::lock_guard lock(rows.mutex);
    rows.rows.push_back(row);
}

std::size_t MemberRowCount()
{
    MemberRows& rows = Rows();
    std::lock_guard lock(rows.mutex);
    return rows.rows.size();
}

const MemberRow* MemberRowAt(std::size_t index)
{
    MemberRows& rows = Rows();
    std::lock_guard lock(rows.mutex);
    // An index past the end gives null, which also marks the end for a caller walking the list.
    return index < rows.rows.size() ? rows.rows[index] : nullptr;
}

MethodRecord* MemberRowMethod(const MemberRow& row)
{
    const bool generic = row.kind == MemberRowKind::kGenericMethod;
    // Rows of another kind or with missing parts are turned away before their function pointers
    // are called.
    if ((row.kind != MemberRowKind::kMethod && !generic) || row.member == nullptr || row.klass == nullptr ||
        row.result == nullptr)
        return nullptr;
    ClassRecord* klass = row.klass();
    const std::size_t count = ClassGetMethodCount(klass);
    for (std::size_t i = 0; i < count; ++i)
    {
        MethodRecord* method = ClassGetMethod(klass, i);
        // Overloads share a name, so the types must match too. Inflated methods are skipped
        // because a row stands for a plain method or a generic definition, not a closed instance.
        if (method == nullptr || method->m_Name != row.member || method->m_IsGenericDefinition != generic ||
            method->m_IsInflated || !SameTypes(*method, row))
            continue;
        // Generic overloads can agree in name and types and differ only in the number of type
        // parameters.
        if (!generic || method->m_GenericParameterCount == row.typeParameters)
            return method;
    }
    return nullptr;
}

FieldRecord* MemberRowField(const MemberRow& row)
{
    if (row.kind != MemberRowKind::kField || row.member == nullptr || row.klass == nullptr ||
        row.result == nullptr)
        return nullptr;
    ClassRecord* klass = row.klass();
    const std::size_t count = ClassGetFieldCount(klass);
    for (std::size_t i = 0; i < count; ++i)
    {
        FieldRecord* field = ClassGetField(klass, i);
        // The name alone is not enough: a field whose type differs from the row's is not returned.
        if (field != nullptr && field->m_Name == row.member && field->m_Type == row.result())
            return field;
    }
    return nullptr;
}
} // namespace scripting
