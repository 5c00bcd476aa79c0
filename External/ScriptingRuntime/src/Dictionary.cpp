// The open definitions of the hashed collections and the registration of their closed slot types.

#include "RuntimeInternal.h"

#include "ScriptingRuntime/Dictionary.h"

namespace scripting::collections
{
ClassRecord* RegisterSlotClass(const char* name, ClassRecord* definition, std::size_t size,
                               ClassDescriber describe)
{
    detail::ClassShell shell;
    shell.name = name;
    shell.imageFileName = kCorlibFileName;
    shell.parent = ValueTypeClass();
    // A closed instantiation of the definition: found through it, never by name in the image.
    shell.genericDefinition = definition;
    shell.kind = ClassKind::kValueType;
    shell.elementType = ElementType::kValueType;
    shell.flags = kTypeNestedPrivate | kTypeSequentialLayout;
    shell.instanceSize = kBoxedDataOffset + size;
    shell.elementSize = size;
    shell.describe = describe;
    return detail::RegisterClassShell(shell);
}
} // namespace scripting::collections

SCRIPTING_CLASS(scripting::DictionaryDefinition, "System.Collections.Generic", "Dictionary`2",
                scripting::kCorlibFileName)
{
    builder.GenericDefinition();
}

SCRIPTING_NESTED_CLASS(scripting::DictionaryEntryDefinition, scripting::DictionaryDefinition, "Entry")
{
    builder.Flags(scripting::kTypeNestedPrivate | scripting::kTypeSequentialLayout);
    builder.GenericDefinition();
}
