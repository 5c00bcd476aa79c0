// The process-wide list of member-table rows and the look-up of a row's registered method
// (MemberTable.h).

#include "ScriptingRuntime/MemberTableDefinitions.h"

#include <mutex>
#include <vector>

#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"

namespace scripting
{
namespace
{
struct MemberRows
{
    std::mutex mutex;
    std::vector<MemberRow> rows;
};

MemberRows& Rows()
{
    static MemberRows* const rows = new MemberRows; // outlives every static destructor
    return *rows;
}
} // namespace

namespace detail
{
MethodRecord* FindMemberMethod(ClassRecord* klass, const char* name,
                               const std::vector<const TypeRecord*>& parameters, const TypeRecord* result)
{
    if (klass == nullptr || name == nullptr)
        return nullptr;
    const std::size_t count = ClassGetMethodCount(klass);
    for (std::size_t i = 0; i < count; ++i)
    {
        MethodRecord* method = ClassGetMethod(klass, i);
        if (method != nullptr && method->m_Name == name && method->m_Parameters == parameters &&
            method->m_ReturnType == result)
            return method;
    }
    return nullptr;
}
} // namespace detail

void MemberRowDeclare(const MemberRow& row)
{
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

MemberRow MemberRowAt(std::size_t index)
{
    MemberRows& rows = Rows();
    std::lock_guard lock(rows.mutex);
    return index < rows.rows.size() ? rows.rows[index] : MemberRow{};
}
} // namespace scripting
