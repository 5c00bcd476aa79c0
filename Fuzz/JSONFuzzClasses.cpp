// The JSON fuzz targets' managed classes (see JSONFuzzClasses.h): their members and registrations.

#include "Fuzz/JSONFuzzClasses.h"

#include "ScriptingRuntime/MemberTableDefinitions.h"

namespace jsonfuzz
{
// Each members list is included three times, each time under a different macro: the header
// declares the members, this block defines them for the named type, and the registration bodies
// below register them. Inner and Script are defined here because they live in the namespace; the
// value types follow at global scope.
#define SCRIPTING_MEMBERS_DEFINE Inner
#include "Fuzz/JSONFuzzInner.members.inc"
#define SCRIPTING_MEMBERS_DEFINE Script
#include "Fuzz/JSONFuzzScript.members.inc"
} // namespace jsonfuzz

namespace
{
// Shared by Item and Holder. The buffer's registration sets no flags, and the two classes take
// only public and serializable.
constexpr uint32_t kSerializableStruct = scripting::kTypePublic | scripting::kTypeSealed |
                                         scripting::kTypeSequentialLayout | scripting::kTypeSerializable;
} // namespace

#define SCRIPTING_MEMBERS_DEFINE JSONFuzzItem
#include "Fuzz/JSONFuzzItem.members.inc"
#define SCRIPTING_MEMBERS_DEFINE JSONFuzzBuffer
#include "Fuzz/JSONFuzzBuffer.members.inc"
#define SCRIPTING_MEMBERS_DEFINE JSONFuzzHolder
#include "Fuzz/JSONFuzzHolder.members.inc"

SCRIPTING_VALUE_TYPE(JSONFuzzItem, jsonfuzz::kNamespace, "Item", jsonfuzz::kAssembly)
{
    builder.Flags(kSerializableStruct);
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/JSONFuzzItem.members.inc"
}
// The header declares `rest` outside the member list, so its two int16_t add 4 bytes to the struct
// without being registered as members.
SCRIPTING_VALUE_TYPE(JSONFuzzBuffer, jsonfuzz::kNamespace, "<buffer>e__FixedBuffer", jsonfuzz::kAssembly){
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/JSONFuzzBuffer.members.inc"
} SCRIPTING_VALUE_TYPE(JSONFuzzHolder, jsonfuzz::kNamespace, "Holder", jsonfuzz::kAssembly)
{
    builder.Flags(kSerializableStruct);
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/JSONFuzzHolder.members.inc"
}
SCRIPTING_CLASS(jsonfuzz::Inner, jsonfuzz::kNamespace, "Inner", jsonfuzz::kAssembly)
{
    // Registration happens outside the namespace, so the using directive lets the member list name
    // jsonfuzz types unqualified.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace jsonfuzz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/JSONFuzzInner.members.inc"
}
SCRIPTING_CLASS(jsonfuzz::Script, jsonfuzz::kNamespace, "Script", jsonfuzz::kAssembly)
{
    builder.Flags(scripting::kTypePublic | scripting::kTypeSerializable);
    using namespace jsonfuzz;
#define SCRIPTING_MEMBERS_REGISTER
#include "Fuzz/JSONFuzzScript.members.inc"
}
