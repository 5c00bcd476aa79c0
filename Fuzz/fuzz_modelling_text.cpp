// The modelling package's text readers driven by bytes: the version parser, the colour and vector
// readers, the version format with the bytes as its pattern, the keyboard bindings' stored text and
// a preferences asset's twelve stored lists read back. None may raise or crash; a parsed version's
// "M.m.p" text must parse back to the same core numbers, a parsed colour's components must be
// finite, every vector read must be finite, bindings written out must read back with the same keys
// and masks (when none is negative, which the text form cannot hold), and the asset must keep every
// sound stored pair and write back exactly what it holds.
//
// The asset's lists come from the same bytes, read front to back (missing bytes read as 0): per
// list pair, in the order bool, int, float, string, colour, material: a key count (u8; 255 leaves
// the key list absent, else at most 8) with one byte per key (255 a null key, else one of six
// names), then a value count the same way with one byte per value.
//
// Input: any bytes. The seeds (Fuzz/corpus/fuzz_modelling_text) are version, colour, vector and
// binding texts, including the cases the readers' tests use. The engine starts once, as the level
// targets start it.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "Fuzz/FuzzEntry.h"
#include "Fuzz/LevelFuzzEngine.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Settings/KeyBinding.h"
#include "Managed/ZuvEvovado/Settings/PreferenceStore.h"
#include "Managed/ZuvEvovado/Support/TextParsing.h"
#include "Managed/ZuvEvovado/Support/VersionInfo.h"
#include "Runtime/Logging/LogSystem.h"
#include "ScriptingRuntime/ManagedException.h"

namespace modellingtextfuzz
{
namespace
{
using ZuvEvovado::PreferenceStore;

struct Bytes
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
};

constexpr std::uint8_t kAbsent = 255;
constexpr std::size_t kMostEntries = 8;
const char* const kKeys[] = {"a", "b", "c", "size", "tint", "name"};

void CheckBindings(std::string_view text)
{
    std::vector<ZuvEvovado::KeyBinding> records = ZuvEvovado::KeyBinding::ParseKeyBindings(text);
    FuzzRequire(!records.empty());
    bool storable = true;
    for (const ZuvEvovado::KeyBinding& r : records)
        storable = storable && r.key >= 0 && r.modifiers >= 0;
    const std::string stored = ZuvEvovado::KeyBinding::KeyBindingsToText(records);
    if (!storable)
        return;
    const std::vector<ZuvEvovado::KeyBinding> again = ZuvEvovado::KeyBinding::ParseKeyBindings(stored);
    FuzzRequire(again.size() == records.size());
    for (std::size_t i = 0; i < again.size(); ++i)
        FuzzRequire(again[i].key == records[i].key && again[i].modifiers == records[i].modifiers &&
                    again[i].action == records[i].action && again[i].description == records[i].description);
    (void)records.front().ToDisplayText();
}

ZuvEvovado::PreferenceKeyList* KeysFrom(Bytes& in, std::vector<std::string>& names, std::size_t& count)
{
    const std::uint8_t n = in.Byte();
    count = 0;
    if (n == kAbsent)
        return nullptr;
    auto* keys = ZuvEvovado::PreferenceKeyList::New();
    for (std::size_t i = 0; i < n % (kMostEntries + 1); ++i)
    {
        const std::uint8_t k = in.Byte();
        if (k == kAbsent)
        {
            keys->Add(nullptr);
            names.emplace_back();
        }
        else
        {
            keys->Add(scripting::StringNew(kKeys[k % std::size(kKeys)]));
            names.emplace_back(kKeys[k % std::size(kKeys)]);
        }
        ++count;
    }
    return keys;
}

template <class V, class Make>
scripting::List<V>* ValuesFrom(Bytes& in, std::size_t& count, Make make)
{
    const std::uint8_t n = in.Byte();
    count = 0;
    if (n == kAbsent)
        return nullptr;
    auto* values = scripting::List<V>::New();
    for (std::size_t i = 0; i < n % (kMostEntries + 1); ++i)
    {
        values->Add(make(in.Byte()));
        ++count;
    }
    return values;
}

// Every sound pair is in the map: the first pair of each named key with a value.
template <class Map>
void CheckKept(Map* map, const std::vector<std::string>& names, std::size_t valueCount)
{
    std::size_t expected = 0;
    std::vector<std::string> seen;
    for (std::size_t i = 0; i < names.size() && i < valueCount; ++i)
    {
        if (names[i].empty() || std::find(seen.begin(), seen.end(), names[i]) != seen.end())
            continue;
        seen.push_back(names[i]);
        FuzzRequire(map->ContainsKey(scripting::StringNew(names[i].c_str())));
        ++expected;
    }
    FuzzRequire(static_cast<std::size_t>(map->GetCount()) == expected);
}

void CheckStore(Bytes& in)
{
    PreferenceStore* store = PreferenceStore::New();
    FuzzRequire(store != nullptr);
    std::vector<std::string> names[6];
    std::size_t keyCounts[6] = {};
    std::size_t valueCounts[6] = {};
    store->m_BoolKeys = KeysFrom(in, names[0], keyCounts[0]);
    store->m_BoolValues = ValuesFrom<bool>(in, valueCounts[0], [](std::uint8_t b) { return (b & 1) != 0; });
    store->m_IntKeys = KeysFrom(in, names[1], keyCounts[1]);
    store->m_IntValues =
        ValuesFrom<std::int32_t>(in, valueCounts[1], [](std::uint8_t b) { return b * 1000 - 7; });
    store->m_FloatKeys = KeysFrom(in, names[2], keyCounts[2]);
    store->m_FloatValues = ValuesFrom<float>(in, valueCounts[2], [](std::uint8_t b) { return b / 7.0f; });
    store->m_StringKeys = KeysFrom(in, names[3], keyCounts[3]);
    store->m_StringValues = ValuesFrom<scripting::String*>(
        in, valueCounts[3],
        [](std::uint8_t b) { return b == kAbsent ? nullptr : scripting::StringNew(kKeys[b % 6]); });
    store->m_ColorKeys = KeysFrom(in, names[4], keyCounts[4]);
    store->m_ColorValues =
        ValuesFrom<RazezAraruz::Color>(in, valueCounts[4],
                                       [](std::uint8_t b) {
                                           return RazezAraruz::Color{b / 255.0f, 0.5f, 1.0f, 1.0f};
                                       });
    store->m_MaterialKeys = KeysFrom(in, names[5], keyCounts[5]);
    store->m_MaterialValues = ValuesFrom<RazezAraruz::Material*>(
        in, valueCounts[5], [](std::uint8_t) { return static_cast<RazezAraruz::Material*>(nullptr); });
    store->OnAfterDeserialize();
    CheckKept(store->GetBoolMap(), names[0], valueCounts[0]);
    CheckKept(store->GetIntMap(), names[1], valueCounts[1]);
    CheckKept(store->GetFloatMap(), names[2], valueCounts[2]);
    CheckKept(store->GetStringMap(), names[3], valueCounts[3]);
    CheckKept(store->GetColorMap(), names[4], valueCounts[4]);
    CheckKept(store->GetMaterialMap(), names[5], valueCounts[5]);

    // What the asset writes back reads into a new asset as the same maps, with nothing skipped.
    store->OnBeforeSerialize();
    PreferenceStore* copy = PreferenceStore::New();
    FuzzRequire(copy != nullptr);
    copy->m_BoolKeys = store->m_BoolKeys;
    copy->m_BoolValues = store->m_BoolValues;
    copy->m_IntKeys = store->m_IntKeys;
    copy->m_IntValues = store->m_IntValues;
    copy->m_FloatKeys = store->m_FloatKeys;
    copy->m_FloatValues = store->m_FloatValues;
    copy->m_StringKeys = store->m_StringKeys;
    copy->m_StringValues = store->m_StringValues;
    copy->m_ColorKeys = store->m_ColorKeys;
    copy->m_ColorValues = store->m_ColorValues;
    copy->m_MaterialKeys = store->m_MaterialKeys;
    copy->m_MaterialValues = store->m_MaterialValues;
    copy->OnAfterDeserialize();
    FuzzRequire(copy->GetBoolMap()->GetCount() == store->GetBoolMap()->GetCount());
    FuzzRequire(copy->GetIntMap()->GetCount() == store->GetIntMap()->GetCount());
    FuzzRequire(copy->GetFloatMap()->GetCount() == store->GetFloatMap()->GetCount());
    FuzzRequire(copy->GetStringMap()->GetCount() == store->GetStringMap()->GetCount());
    FuzzRequire(copy->GetColorMap()->GetCount() == store->GetColorMap()->GetCount());
    FuzzRequire(copy->GetMaterialMap()->GetCount() == store->GetMaterialMap()->GetCount());
    for (auto it = store->GetIntMap()->GetEnumerator(); it.MoveNext();)
        FuzzRequire(copy->GetInt(it.Key(), it.Value() + 1) == it.Value());
    RazezAraruz::Object::DestroyImmediate(copy);
    RazezAraruz::Object::DestroyImmediate(store);
}
} // namespace
} // namespace modellingtextfuzz

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetConsoleHook(&FuzzQuietConsole);
    levelfuzz::StartGameEngine("fuzz_modelling_text", {ZuvEvovado::kZuvEvovadoFileName});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    ZuvEvovado::VersionInfo version;
    if (ZuvEvovado::VersionInfo::TryParseVersion(text, version))
    {
        FuzzRequire(version.HasCoreNumbers() && version.major >= 0 && version.minor >= 0 &&
                    version.patch >= 0);
        ZuvEvovado::VersionInfo again;
        FuzzRequire(ZuvEvovado::VersionInfo::TryParseVersion(version.FormatVersion("M.m.p"), again));
        FuzzRequire(again.major == version.major && again.minor == version.minor &&
                    again.patch == version.patch);
        FuzzRequire(version.CompareTo(&version) == 0 || !version.Equals(&version));
    }
    (void)version.FormatVersion(text);
    (void)version.GetHashCode();

    RazezAraruz::Color color{0.25f, 0.5f, 0.75f, 1.0f};
    if (ZuvEvovado::TextParsing::TryParseColor(text, color))
        FuzzRequire(std::isfinite(color.r) && std::isfinite(color.g) && std::isfinite(color.b) &&
                    std::isfinite(color.a));
    for (const RazezAraruz::Vector3& v : ZuvEvovado::TextParsing::Vector3ArrayFromText(text))
        FuzzRequire(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    if (size > 0)
        (void)ZuvEvovado::TextParsing::KeyGlyphText(
            static_cast<char16_t>(data[0] | (size > 1 ? data[1] << 8 : 0)));

    // Nothing here may raise: the readers catch their own faults.
    try
    {
        modellingtextfuzz::CheckBindings(text);
        modellingtextfuzz::Bytes in{data, size};
        modellingtextfuzz::CheckStore(in);
    }
    catch (const scripting::Ra2DizExceptionWrapper&)
    {
        FuzzRequire(false);
    }
    return 0;
}
