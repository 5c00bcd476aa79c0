// The member tables' row checks for test programs (MemberRowChecks.h).

#include "Tests/MemberRows/MemberRowChecks.h"

#include <gtest/gtest.h>

#include <cctype>

#include "ScriptingRuntime/ClassRecord.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/InternalCalls.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace enginetests
{
namespace
{
// The parameters a signature text lists: "C::M()" none, "C::M(A,B)" two; -1 without a list.
std::size_t TextParameters(std::string_view text)
{
    const std::size_t open = text.find('(');
    // Text that ends at its parenthesis, such as "C::M(", counts as having no list; past this test
    // text[open + 1] lies inside the view.
    if (open == std::string_view::npos || open + 2 > text.size())
        return static_cast<std::size_t>(-1);
    if (text[open + 1] == ')')
        return 0;
    // The list is not empty here, so one parameter is counted before any comma: "C::M(A,B)" has
    // one comma and gives 2.
    std::size_t count = 1;
    for (char c : text.substr(open + 1))
        count += c == ',' ? 1 : 0;
    return count;
}

// Appends to what name holds already and stops at a parenthesis, so a signature loses its
// parameter list: "C::M(A,B)" adds "C__M". The cast is needed because std::isalnum is undefined
// for a negative char.
void AppendWord(std::string& name, const char* text)
{
    for (const char* c = text; *c != '\0' && *c != '('; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
}
} // namespace

std::string MemberRowClassName(scripting::ClassRecord* klass)
{
    // The outer class is named first, by recursion, so the namespace comes from the outermost
    // class and a nested class's own is not asked for. Inner in Outer in N builds "N.Outer", then
    // "N.Outer/Inner".
    if (scripting::ClassRecord* outer = scripting::ClassGetDeclaringType(klass))
        return MemberRowClassName(outer) + "/" + scripting::ClassGetName(klass);
    const std::string space = scripting::ClassGetNamespace(klass);
    return space.empty() ? std::string(scripting::ClassGetName(klass))
                         : space + "." + scripting::ClassGetName(klass);
}

std::vector<scripting::MemberRow> MemberRowsUnder(std::vector<std::string_view> prefixes)
{
    std::vector<scripting::MemberRow> rows;
    for (std::size_t i = 0; i < scripting::MemberRowCount(); ++i)
    {
        const scripting::MemberRow& row = *scripting::MemberRowAt(i);
        const std::string_view name = row.className;
        // This is a plain text comparison: the prefix "A.B" takes "A.BC" as well, so a prefix
        // meant for one namespace ends in its dot. With no prefixes no row is taken.
        for (std::string_view prefix : prefixes)
            if (name.substr(0, prefix.size()) == prefix)
            {
                rows.push_back(row);
                // A row that matches several prefixes is still added once.
                break;
            }
    }
    return rows;
}

std::vector<scripting::MemberRow> MemberRowsOfImage(std::string_view fileName)
{
    std::vector<scripting::MemberRow> rows;
    for (std::size_t i = 0; i < scripting::MemberRowCount(); ++i)
    {
        const scripting::MemberRow& row = *scripting::MemberRowAt(i);
        const scripting::ClassRecord* klass = row.klass();
        // A nested class's record may hold no image, so the walk climbs until an outer class has
        // one. A row whose class is null, or whose chain ends without an image, is left out.
        while (klass != nullptr && klass->m_Image == nullptr)
            klass = klass->m_DeclaringType;
        if (klass != nullptr && klass->m_Image->m_FileName == fileName)
            rows.push_back(row);
    }
    return rows;
}

void ExpectMemberRowResolves(const scripting::MemberRow& row)
{
    ExemptMemoryLabelFromThisTest(kMemNewDelete); // the class's first query describes it
    scripting::ClassRecord* klass = row.klass();
    // A fatal assertion returns from this function, so the code below can use klass; the same
    // holds for the method and field lookups in the switch. The caller is not stopped by it.
    ASSERT_NE(klass, nullptr) << row.className;
    EXPECT_EQ(MemberRowClassName(klass), row.className);
    ASSERT_TRUE(row.member != nullptr || row.signature != nullptr) << "a row declares a member or a slot";
    switch (row.kind)
    {
        case scripting::MemberRowKind::kMethod:
        {
            ASSERT_NE(row.member, nullptr);
            scripting::MethodRecord* method = scripting::MemberRowMethod(row);
            ASSERT_NE(method, nullptr)
                << row.member << " is registered with the row's parameter and result types";
            // The row states isStatic and flags separately. Checking both against the registered
            // flags also keeps the two from contradicting each other.
            EXPECT_EQ((method->m_Flags & scripting::kMethodStatic) != 0, row.isStatic) << row.member;
            EXPECT_EQ(method->m_Flags, row.flags) << row.member << " is registered with the row's flags";
            break;
        }
        case scripting::MemberRowKind::kGenericMethod:
        {
            ASSERT_NE(row.member, nullptr);
            EXPECT_EQ(row.signature, nullptr) << row.member << ": a generic definition has no slot";
            scripting::MethodRecord* method = scripting::MemberRowMethod(row);
            ASSERT_NE(method, nullptr) << row.member << " is a generic definition with " << row.typeParameters
                                       << " type parameters and the row's parameter and result types";
            EXPECT_GT(row.typeParameters, 0u) << row.member;
            // The definition must also be found by its name and parameter count on the class,
            // besides the row's own lookup above.
            EXPECT_NE(scripting::ClassGetGenericMethodDefinition(klass, row.member,
                                                                 static_cast<int>(row.parameterCount)),
                      nullptr)
                << row.member << " is found as a generic definition";
            EXPECT_EQ(method->m_Flags, row.flags) << row.member << " is registered with the row's flags";
            break;
        }
        case scripting::MemberRowKind::kField:
        {
            ASSERT_NE(row.member, nullptr);
            EXPECT_EQ(row.signature, nullptr) << row.member << ": a field has no slot";
            scripting::FieldRecord* field = scripting::MemberRowField(row);
            ASSERT_NE(field, nullptr) << row.member << " is registered as a field of the row's type";
            EXPECT_EQ((field->m_Flags & scripting::kFieldStatic) != 0, row.isStatic) << row.member;
            EXPECT_EQ(field->m_Flags, row.flags) << row.member << " is registered with the row's flags";
            break;
        }
        // There is no managed record to look up for a slot; its signature is checked after the
        // switch.
        case scripting::MemberRowKind::kSlot:
            EXPECT_EQ(row.member, nullptr) << "a slot row names no managed member";
            ASSERT_NE(row.signature, nullptr);
            break;
    }
    // Not for slot rows alone: a method row that carries a signature passes through here too, once
    // its managed side has passed the fatal assertions. Generic methods and fields are expected to
    // have none.
    if (row.signature != nullptr)
    {
        const std::string_view text = row.signature;
        // For "N.C::M(A)" the part compared is "N.C". Text without "::" is compared whole, as find
        // then gives npos.
        EXPECT_EQ(text.substr(0, text.find("::")), row.className) << text;
        // A signature without a list yields the largest std::size_t here, not 0, so it is not
        // taken for an empty list.
        EXPECT_EQ(TextParameters(text), row.textParameters) << text << " lists the slot's parameters";
        const char* registered = scripting::InternalCallLookupTypeText(row.signature);
        ASSERT_NE(registered, nullptr) << text << ": no native is registered under it";
        EXPECT_STREQ(registered, row.typeText()) << text << ": the native's type differs from the slot's";
        // The comparison above shows both type texts when they differ; this one requires the typed
        // check itself to accept the pair.
        EXPECT_EQ(scripting::InternalCallCheckTyped(row.signature, row.typeText()),
                  scripting::InternalCallCheck::kResolved)
            << text;
    }
}

std::string MemberRowTestName(const scripting::MemberRow& row, std::size_t index)
{
    // The index keeps the names distinct, which gtest requires within a suite: overloads differ
    // only in the parameter list that AppendWord drops, so rows 3 and 4 for two overloads of M in
    // C become "3_C_M" and "4_C_M".
    std::string name = std::to_string(index) + "_";
    AppendWord(name, row.className);
    name += "_";
    AppendWord(name, row.member != nullptr ? row.member : row.signature);
    return name;
}
} // namespace enginetests
