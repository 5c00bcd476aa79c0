// The core module's retired members as reflection shows them: each carries one ObsoleteAttribute with
// its note (a warning, not an error), and the live overloads beside it carry none.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMesh.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/CoreClasses.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/ObsoleteAttribute.h"
#include "ScriptingRuntime/Reflection.h"
#include "Tests/MemoryLabelLeakListener.h"

namespace
{
// The method of the class with the name whose only parameter is of the class, or, for a null
// parameter class, the one without parameters.
scripting::MethodRecord* MethodOf(scripting::ClassRecord* klass, const char* name,
                                  scripting::ClassRecord* parameter)
{
    for (std::size_t i = 0; i < scripting::ClassGetMethodCount(klass); ++i)
    {
        scripting::MethodRecord* method = scripting::ClassGetMethod(klass, i);
        if (std::string(scripting::MethodGetName(method)) != name)
            continue;
        const std::size_t count = scripting::MethodGetParamCount(method);
        if (parameter == nullptr && count == 0)
            return method;
        if (parameter != nullptr && count == 1 &&
            scripting::TypeGetClass(scripting::MethodGetParamType(method, 0)) == parameter)
            return method;
    }
    return nullptr;
}

std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}
} // namespace

TEST(RetiredMembers, EachRetiredMemberCarriesItsNoteAndItsLiveNeighboursNone)
{
    // Class records, System.Type objects and attribute instances made on first use stay for the process.
    ExemptMemoryLabelFromThisTest(kMemNewDelete);
    scripting::ClassRecord* mesh = RazezAraruz::Mesh::ManagedClass();
    scripting::ClassRecord* material = RazezAraruz::Material::ManagedClass();
    scripting::ClassRecord* shader = RazezAraruz::Shader::ManagedClass();
    scripting::ClassRecord* obsolete = scripting::ObsoleteAttribute::ManagedClass();
    ASSERT_NE(mesh, nullptr);
    ASSERT_NE(material, nullptr);
    ASSERT_NE(obsolete, nullptr);

    struct Case
    {
        const char* label;
        scripting::ClassRecord* klass;
        const char* method;
        scripting::ClassRecord* parameter; // the only parameter's class, null for none
        const char* note;                  // null: the member is not retired
    };
    const Case cases[] = {
        {"Mesh.Optimize()", mesh, "Optimize", nullptr,
         "This method is no longer supported (DurezUpgradable)"},
        {"Material(string)", material, ".ctor", scripting::StringClass(),
         "Creating materials from shader source string is no longer supported. Use Shader assets instead."},
        {"Mesh.Clear()", mesh, "Clear", nullptr, nullptr},
        {"Mesh.RecalculateBounds()", mesh, "RecalculateBounds", nullptr, nullptr},
        {"Material(Shader)", material, ".ctor", shader, nullptr},
        {"Material(Material)", material, ".ctor", material, nullptr},
    };
    for (const Case& c : cases)
    {
        scripting::MethodRecord* method = MethodOf(c.klass, c.method, c.parameter);
        ASSERT_NE(method, nullptr) << c.label;
        scripting::Array* notes = scripting::MethodGetCustomAttributes(method, obsolete);
        ASSERT_NE(notes, nullptr) << c.label;
        if (c.note == nullptr)
        {
            EXPECT_EQ(scripting::ArrayLength(notes), 0u) << c.label << " is not retired";
            continue;
        }
        ASSERT_EQ(scripting::ArrayLength(notes), 1u) << c.label;
        auto* note = static_cast<scripting::ObsoleteAttribute*>(scripting::ArrayGetReference(notes, 0));
        EXPECT_EQ(Utf8(note->GetMessage()), c.note) << c.label;
        EXPECT_FALSE(note->GetIsError()) << c.label << ": a warning, so old scripts still build";
    }
}
