// Shared, counted stencil variants of materials (StencilMaterialCache.h).

#include "Managed/RazezAraruz.UI/Core/StencilMaterialCache.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "Managed/RazezAraruz.CoreModule/CoreModuleLogging.h"
#include "Managed/RazezAraruz.UI/Core/CoreTexts.h"
#include "Managed/RazezAraruz.UI/Core/ObjectDestroyer.h"
#include "Managed/RazezAraruz.UI/EventSystem/UIEvents.h"
#include "ScriptingRuntime/Classes.h"
#include "ScriptingRuntime/ManagedString.h"
#include "ScriptingRuntime/MemberTableDefinitions.h"
#include "ScriptingRuntime/Registration.h"
#include "ScriptingRuntime/StaticFields.h"

namespace RazezAraruz::UI
{
namespace
{
// Builds material variants with stencil settings and shares them through one class-wide list of
// entries. Add returns the base itself, counts up a matching entry or appends a newly built one,
// and Remove finds an entry by its variant and destroys that variant at the last release. An Add
// that returned a variant needs one Remove to balance it, or the variant stays in the list until
// ClearAll. The naming helpers only build the variant's readable name. The end of the file
// registers both classes with the scripting runtime.
constexpr std::int32_t kFullMask = 255;

// The name of an engine stencil operation code.
std::string StencilOpName(std::int32_t code)
{
    // The position in this table is the code, so the order must follow the engine's numbering: 2
    // gives "Replace", while 8 lies past the end and gives the text "8".
    static constexpr const char* kNames[] = {
        "Keep",   "Zero",          "Replace",      "IncrementSaturate", "DecrementSaturate",
        "Invert", "IncrementWrap", "DecrementWrap"};
    if (code >= 0 && code < static_cast<std::int32_t>(std::size(kNames)))
        return kNames[code];
    return std::to_string(code);
}

// The name of an engine comparison code.
std::string CompareFunctionName(std::int32_t code)
{
    // Also indexed by code, but with nine names: 8 gives "Always" and 9 gives the text "9".
    static constexpr const char* kNames[] = {"Disabled", "Never",    "Less",         "Equal", "LessEqual",
                                             "Greater",  "NotEqual", "GreaterEqual", "Always"};
    if (code >= 0 && code < static_cast<std::int32_t>(std::size(kNames)))
        return kNames[code];
    return std::to_string(code);
}

// The name of a colour write mask: "All", the channels joined by ", " (red, green, blue, alpha
// bits 8, 4, 2, 1, listed from the lowest bit), or the number for none and for unknown bits.
std::string ColorWriteMaskName(std::int32_t mask)
{
    if (mask == kColorWriteAll)
        return "All";
    // The loop below reads only the low four bits, so without this test both 0 and 16 would give
    // an empty text.
    if (mask <= 0 || mask > kColorWriteAll)
        return std::to_string(mask);
    static constexpr const char* kChannels[] = {"Alpha", "Blue", "Green", "Red"};
    std::string name;
    // Mask 9 has bits 0 and 3 set and gives "Alpha, Red".
    for (int bit = 0; bit < 4; ++bit)
    {
        if ((mask & (1 << bit)) == 0)
            continue;
        if (!name.empty())
            name += ", ";
        name += kChannels[bit];
    }
    return name;
}

// The object is dereferenced unchecked, so it must not be null; Add calls this only after testing
// the base. A null managed name gives an empty text.
std::string NameOf(RazezAraruz::Object* object)
{
    std::string name;
    if (scripting::String* managed = object->get_name())
        scripting::StringToUtf8(managed, name);
    return name;
}

scripting::String* Text(const char* utf8)
{
    return scripting::StringNew(utf8);
}
} // namespace

// Starts the entry at operation 0 (keep) and comparison 8 (always), which neither rejects a pixel
// nor changes the stencil. Add then overwrites both.
void StencilEntry::Construct()
{
    operation = 0;
    compareFunction = 8;
}

scripting::List<StencilEntry*>* StencilMaterialCache::Entries()
{
    StencilMaterialCacheStatics* statics =
        scripting::StaticsOf<StencilMaterialCache, StencilMaterialCacheStatics>();
    // ClearAll empties this list but does not replace it, so the list made here serves from then
    // on.
    if (statics->m_List == nullptr)
        statics->m_List = scripting::List<StencilEntry*>::New();
    return statics->m_List;
}

// The short form reads and writes all eight stencil bits. It shares entries with the long form
// called with 255 for both masks.
Material* StencilMaterialCache::Add(Material* baseMat, std::int32_t stencilID, std::int32_t operation,
                                    std::int32_t compareFunction, std::int32_t colorWriteMask)
{
    return Add(baseMat, stencilID, operation, compareFunction, colorWriteMask, kFullMask, kFullMask);
}

Material* StencilMaterialCache::Add(Material* baseMat, std::int32_t stencilID, std::int32_t operation,
                                    std::int32_t compareFunction, std::int32_t colorWriteMask,
                                    std::int32_t readMask, std::int32_t writeMask)
{
    // An id of 0 with a colour mask of 0 still gets a variant, because hiding colour needs one
    // even without a stencil test.
    if ((stencilID <= 0 && colorWriteMask == kColorWriteAll) || !RazezAraruz::Object::op_Implicit(baseMat))
        return baseMat;

    static constexpr const char* kRequired[] = {kStencilRefProperty,       kStencilOpProperty,
                                                kStencilCompareProperty,   kStencilReadMaskProperty,
                                                kStencilWriteMaskProperty, kColorWriteMaskProperty};
    // The array order decides which missing property the warning names. Nothing is remembered
    // about a refused base, so the warning comes again on each such request.
    for (const char* property : kRequired)
    {
        if (baseMat->HasProperty(Text(property)))
            continue;
        const std::string message = std::string(kStencilMissingPropertyHead) + NameOf(baseMat) +
                                    kStencilMissingPropertyMiddle + property + kStencilMissingPropertyTail;
        Debug::LogWarningWithContext(Text(message.c_str()), baseMat);
        return baseMat;
    }

    scripting::List<StencilEntry*>* entries = Entries();
    for (std::int32_t i = 0; i < entries->GetCount(); ++i)
    {
        StencilEntry* entry = entries->GetItem(i);
        // All seven values must match, because holders of one entry share one material and a
        // difference in any of them would give somebody wrong settings. The base is compared by
        // engine-object equality, the numbers exactly.
        if (RazezAraruz::Object::op_Equality(entry->baseMat, baseMat) && entry->stencilId == stencilID &&
            entry->operation == operation && entry->compareFunction == compareFunction &&
            entry->readMask == readMask && entry->writeMask == writeMask &&
            entry->colorMask == colorWriteMask)
        {
            // Two equal requests leave the count at 2, so the variant survives the first Remove
            // and is destroyed by the second.
            ++entry->count;
            return entry->customMat;
        }
    }

    auto* entry = static_cast<StencilEntry*>(scripting::ObjectNew(StencilEntry::ManagedClass()));
    if (entry == nullptr)
        scripting::Raise(scripting::ExceptionNew(scripting::OutOfMemoryException::ManagedClass(), nullptr));
    entry->Construct();
    entry->count = 1;
    entry->baseMat = baseMat;
    entry->customMat = Material::New(baseMat);
    // A variant belongs to this cache rather than to a scene, so its life ends through Remove or
    // ClearAll.
    entry->customMat->set_hideFlags(HideFlags::HideAndDontSave);
    entry->stencilId = stencilID;
    entry->operation = operation;
    entry->compareFunction = compareFunction;
    entry->readMask = readMask;
    entry->writeMask = writeMask;
    entry->colorMask = colorWriteMask;
    // Clipping matters only when the stencil is really written: operation 2 with write mask 255
    // turns it on, while operation 0, or a write mask of 0, leaves it off. Without clipping, fully
    // transparent pixels would mark the stencil too.
    entry->useAlphaClip = operation != 0 && writeMask > 0;

    const std::string opName = StencilOpName(operation);
    const std::string compareName = CompareFunctionName(compareFunction);
    const std::string maskName = ColorWriteMaskName(colorWriteMask);
    const std::string baseName = NameOf(baseMat);
    // The first pass only measures the text. The arguments here and in the second pass must stay
    // identical, or the buffer would no longer fit the name.
    const int length = std::snprintf(nullptr, 0, kStencilMaterialNameFormat, stencilID, opName.c_str(),
                                     compareName.c_str(), writeMask, readMask, maskName.c_str(),
                                     entry->useAlphaClip ? "True" : "False", baseName.c_str());
    // A negative result means a formatting error and leaves the name empty. The extra byte passed
    // below is the string's own terminator, which snprintf overwrites with another zero.
    std::string name(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0)
        std::snprintf(name.data(), name.size() + 1, kStencilMaterialNameFormat, stencilID, opName.c_str(),
                      compareName.c_str(), writeMask, readMask, maskName.c_str(),
                      entry->useAlphaClip ? "True" : "False", baseName.c_str());
    entry->customMat->set_name(Text(name.c_str()));

    Material* custom = entry->customMat;
    custom->SetInt(Text(kStencilRefProperty), stencilID);
    custom->SetInt(Text(kStencilOpProperty), operation);
    custom->SetInt(Text(kStencilCompareProperty), compareFunction);
    custom->SetInt(Text(kStencilReadMaskProperty), readMask);
    custom->SetInt(Text(kStencilWriteMaskProperty), writeMask);
    custom->SetInt(Text(kColorWriteMaskProperty), colorWriteMask);
    // This property is not among the six required ones, so a shader without it still gets a
    // variant; only this value is skipped.
    if (custom->HasProperty(Text(kUIAlphaClipProperty)))
        custom->SetInt(Text(kUIAlphaClipProperty), entry->useAlphaClip ? 1 : 0);
    // The variant starts as a copy of the base, so the keyword is set either way instead of
    // keeping the state the base had.
    if (entry->useAlphaClip)
        custom->EnableKeyword(Text(kUIAlphaClipKeyword));
    else
        custom->DisableKeyword(Text(kUIAlphaClipKeyword));

    // The entry joins the list only once it is complete, so an exception raised earlier leaves no
    // half-built entry for later searches.
    entries->Add(entry);
    return custom;
}

void StencilMaterialCache::Remove(Material* customMat)
{
    if (!RazezAraruz::Object::op_Implicit(customMat))
        return;
    scripting::List<StencilEntry*>* entries = Entries();
    for (std::int32_t i = 0; i < entries->GetCount(); ++i)
    {
        StencilEntry* entry = entries->GetItem(i);
        if (!RazezAraruz::Object::op_Equality(entry->customMat, customMat))
            continue;
        // Only the step from 1 to 0 destroys the variant; other holders keep using it until then.
        if (--entry->count == 0)
        {
            ObjectDestroyer::DestroyNow(entry->customMat);
            entry->baseMat = nullptr;
            // Removal shifts the later entries down, which is harmless here because the method
            // returns straight after.
            entries->RemoveAt(i);
        }
        return;
    }
}

// Ignores the counts, so materials still in use elsewhere are destroyed as well. A later Remove
// with such a material stops at its first check, since a destroyed object counts as null.
void StencilMaterialCache::ClearAll()
{
    scripting::List<StencilEntry*>* entries = Entries();
    for (std::int32_t i = 0; i < entries->GetCount(); ++i)
    {
        StencilEntry* entry = entries->GetItem(i);
        ObjectDestroyer::DestroyNow(entry->customMat);
        entry->baseMat = nullptr;
    }
    entries->Clear();
}
} // namespace RazezAraruz::UI

using namespace RazezAraruz;
using namespace RazezAraruz::UI;

namespace RazezAraruz::UI
{
#define SCRIPTING_MEMBERS_DEFINE StencilMaterialCache
#include "Managed/RazezAraruz.UI/Core/StencilMaterialCache.members.inc"
} // namespace RazezAraruz::UI

// Managed code knows this class as StencilMaterial, not by its C++ name.
SCRIPTING_CLASS(StencilMaterialCache, kUINamespace, "StencilMaterial", kUIFileName)
{
    // Sealed and abstract together is how .NET marks a static class, which can be neither
    // instantiated nor derived from.
    builder.Flags(scripting::kTypePublic | scripting::kTypeSealed | scripting::kTypeAbstract);

    using namespace RazezAraruz;
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/StencilMaterialCache.members.inc"
}

namespace RazezAraruz::UI
{
// The same member list declares the fields in the header, defines them here and registers them
// below, so a member is changed in that one list.
#define SCRIPTING_MEMBERS_DEFINE StencilEntry
#include "Managed/RazezAraruz.UI/Core/StencilEntry.members.inc"
} // namespace RazezAraruz::UI

// Registered as a type nested in the cache class, under the managed name MatEntry.
SCRIPTING_NESTED_CLASS(StencilEntry, StencilMaterialCache, "MatEntry")
{
    using namespace RazezAraruz::UI;
#define SCRIPTING_MEMBERS_REGISTER
#include "Managed/RazezAraruz.UI/Core/StencilEntry.members.inc"
}
