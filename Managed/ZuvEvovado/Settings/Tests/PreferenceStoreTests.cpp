// The preferences asset: one key in several maps, defaults, the generic forms and their warnings,
// ClearValues keeping materials, the lists written before serialization and read after it (also
// through the engine's own transfer of the asset), and a stored asset with bad pairs, each skipped
// with one warning while every other pair is kept.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleColors.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleObject.h"
#include "Managed/ZuvEvovado/Records/Tests/RecordsTestSupport.h"
#include "Managed/ZuvEvovado/Records/ZuvEvovadoNames.h"
#include "Managed/ZuvEvovado/Settings/PreferenceStore.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Mono/Serialization/TransferManagedObject.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/StreamedBinaryRead.h"
#include "Runtime/Serialize/StreamedBinaryWrite.h"
#include "Runtime/Shaders/Material.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tests/Engine/EngineTestEnvironment.h"
#include "Tests/Engine/WarmUpRun.h"
#include "Tests/LogCapture.h"

namespace zuvevovadotests
{
namespace
{
using RazezAraruz::Color;
using ZuvEvovado::PreferenceStore;

// Exercises a preferences asset that keeps one map per value type and, for storage, a pair of
// parallel key and value lists per map. OnBeforeSerialize fills the lists from the maps, and
// OnAfterDeserialize adds the listed pairs to the maps, skipping bad ones with a warning. Fill and
// ExpectFilled are the two halves of one fixture, shared by the direct list copy and the round
// trip through the engine's transfer. Stores and materials are made through the test class, which
// registers them for destruction at tear-down. The warm-up runs the same paths once beforehand,
// including the warnings and raised failures.
[[maybe_unused]] const bool g_WarmedUp = enginetests::AddMetadataWarmUp(ZuvEvovado::kZuvEvovadoFileName);

// Makes a managed string from a literal. Tests call it again for the same key on purpose, to show
// that lookup goes by the characters.
scripting::String* S(const char* text)
{
    return scripting::StringNew(text);
}

std::string Text(scripting::String* s)
{
    return scripting::StringToUtf8(s);
}

// Exact comparison is enough here, because the colours are stored and read back without
// arithmetic. A NaN component would make the result false.
bool SameColor(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

class PreferenceStoreTest : public enginetests::EngineTest
{
protected:
    // Returns null if the store could not be made, which the warm-up checks for. The instance ID
    // registered for tear-down belongs to the native object behind the managed store, hence the
    // pointer conversion.
    PreferenceStore* Make()
    {
        PreferenceStore* store = PreferenceStore::New();
        if (store != nullptr)
            DestroyAtTearDown(
                NativePtrFromManagedObject(reinterpret_cast<ScriptingObjectPtr>(store))->GetInstanceID());
        return store;
    }
    // Produces the native material first and hands back its managed counterpart. Tear-down is
    // registered by the native instance ID, before the managed object is asked for.
    RazezAraruz::Material* NewMaterial()
    {
        auto* material = static_cast<::Material*>(ProduceObjectFromType(
            nullptr, ::Material::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault));
        if (material == nullptr)
            return nullptr;
        DestroyAtTearDown(material->GetInstanceID());
        return reinterpret_cast<RazezAraruz::Material*>(ManagedObjectForNative(material));
    }
};

// The store's class, its maps, lists and transfer, the warnings and the raised failures made once
// before the first test.
class PreferenceStoreWarmUp : public enginetests::WarmUpRun<PreferenceStoreTest>
{
protected:
    // Defined further down, because it uses Fill and RoundTrip.
    void Exercise() override;
};
void WarmUpPreferenceStore()
{
    PreferenceStoreWarmUp warm;
    warm.Run();
}
// Registered during static initialisation. The value exists only to make the call happen.
[[maybe_unused]] const bool g_PreferenceStoreWarmUpAdded = enginetests::AddTestWarmUp(&WarmUpPreferenceStore);

TEST_F(PreferenceStoreTest, OneKeyHoldsAValuePerType)
{
    PreferenceStore* store = Make();
    scripting::String* k = S("size");
    store->SetInt(k, 3);
    store->SetFloat(k, 1.5f);
    EXPECT_EQ(store->GetInt(k, 0), 3);
    EXPECT_EQ(store->GetFloat(k, 0.0f), 1.5f);
    EXPECT_TRUE(store->HasKey(S("size"))) << "keys compare as text";
    store->SetInt(S("size"), 4);
    EXPECT_EQ(store->GetInt(k, 0), 4) << "a set overwrites";
    EXPECT_EQ(store->GetIntMap()->GetCount(), 1);
    // Removes the key from the int map and the float map in one call, as the two reads after it
    // show.
    store->DeleteKey(k);
    EXPECT_FALSE(store->HasKey(k));
    // The default 7 differs from the stored 4, and 2.5 below differs from the stored 1.5, so a
    // value left behind would be noticed.
    EXPECT_EQ(store->GetInt(k, 7), 7);
    EXPECT_EQ(store->GetFloat(k, 2.5f), 2.5f);

    const Color red{1, 0, 0, 1};
    EXPECT_TRUE(SameColor(store->GetColor(S("tint"), red), red));
    EXPECT_TRUE(SameColor(store->Get<Color>(S("tint"), red), red));
    EXPECT_FALSE(store->GetBool(S("flag"), false));
    EXPECT_EQ(Text(store->GetString(S("name"), S("fallback"))), "fallback");
    EXPECT_EQ(store->GetMaterial(S("m"), nullptr), nullptr);
    store->SetString(S("name"), S("value"));
    store->SetBool(S("flag"), true);
    EXPECT_EQ(Text(store->Get<scripting::String*>(S("name"), nullptr)), "value");
    EXPECT_TRUE(store->Get<bool>(S("flag"), false));
    EXPECT_TRUE(store->HasKeyOf<bool>(S("flag")));
    // HasKeyOf looks in the map of the named type, whereas HasKey answers for the whole store.
    // "flag" is held as a bool, so asking for an int says no.
    EXPECT_FALSE(store->HasKeyOf<std::int32_t>(S("flag")));
    // A null key raises on reading as well as on writing.
    EXPECT_EQ(RaisedClass([&] { (void)store->HasKey(nullptr); }), "ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { store->SetInt(nullptr, 1); }), "ArgumentNullException");
}

TEST_F(PreferenceStoreTest, UnsupportedTypesWarnOnceAndStoreNothing)
{
    PreferenceStore* store = Make();
    {
        // Each block has its own capture, so each call is counted from zero.
        LogCapture capture;
        // The caller's default comes back unchanged, and the one warning carries both the type
        // name and the quoted key.
        EXPECT_EQ(store->Get<double>(S("k"), 2.0), 2.0);
        EXPECT_EQ(capture.Count(ZuvEvovado::kPreferenceTypeWarning), 1u);
        EXPECT_EQ(capture.Count("System.Double"), 1u);
        EXPECT_EQ(capture.Count("\"k\""), 1u);
    }
    {
        LogCapture capture;
        EXPECT_FALSE(store->HasKeyOf<double>(S("k")));
        EXPECT_EQ(capture.Count(ZuvEvovado::kPreferenceTypeWarning), 1u);
    }
    {
        LogCapture capture;
        store->Set<double>(S("k"), 2.5);
        EXPECT_EQ(capture.Count(ZuvEvovado::kPreferenceTypeWarning), 1u);
        EXPECT_EQ(capture.Count("2.5"), 1u) << "the value's text";
        // Asks about the whole store, so it also shows that the double was not converted and put
        // into another map.
        EXPECT_FALSE(store->HasKey(S("k")));
    }
    // Supported types go to their maps; a material by its run-time class; a null reference raises.
    store->Set<std::int32_t>(S("i"), 5);
    store->Set<float>(S("f"), 0.5f);
    store->Set<scripting::String*>(S("s"), S("t"));
    store->Set<Color>(S("c"), Color{0, 1, 0, 1});
    RazezAraruz::Material* material = NewMaterial();
    // The static type here is the base Object, so the choice of the material map has to come from
    // the object itself.
    store->Set<RazezAraruz::Object*>(S("m"), material);
    EXPECT_EQ(store->GetInt(S("i"), 0), 5);
    EXPECT_EQ(store->GetFloat(S("f"), 0), 0.5f);
    EXPECT_EQ(Text(store->GetString(S("s"), nullptr)), "t");
    EXPECT_EQ(store->GetColor(S("c"), Color{}).g, 1.0f);
    EXPECT_EQ(store->GetMaterial(S("m"), nullptr), material);
    EXPECT_EQ(store->Get<RazezAraruz::Material*>(S("m"), nullptr), material);
    // With a null reference there is no object whose class could choose the map. SetMaterial names
    // its map already and accepts null, as Fill relies on.
    EXPECT_EQ(RaisedClass([&] { store->Set<RazezAraruz::Material*>(S("n"), nullptr); }),
              "NullReferenceException");
    EXPECT_FALSE(store->HasKey(S("n")));
}

TEST_F(PreferenceStoreTest, ClearValuesKeepsMaterialsAndClearRemovesThem)
{
    PreferenceStore* store = Make();
    RazezAraruz::Material* material = NewMaterial();
    // Each type gets a key of its own. HasKey looks across the maps, so a key shared with the
    // material would still be found after ClearValues.
    store->SetMaterial(S("m"), material);
    store->SetBool(S("b"), true);
    store->SetInt(S("i"), 1);
    store->SetFloat(S("f"), 1);
    store->SetString(S("s"), S("x"));
    store->SetColor(S("c"), Color{1, 1, 1, 1});
    store->ClearValues();
    for (const char* key : {"b", "i", "f", "s", "c"})
        EXPECT_FALSE(store->HasKey(S(key))) << key;
    EXPECT_EQ(store->GetMaterial(S("m"), nullptr), material);
    store->Clear();
    EXPECT_FALSE(store->HasKey(S("m")));
}

// Fills every map with two entries (keys shared between maps).
void Fill(PreferenceStore& store, RazezAraruz::Material* material)
{
    // "a" goes into all six maps, and each map gets a second key of its own. The second values
    // include ones easily mistaken for a missing entry: false, an empty string and a null
    // material.
    store.SetBool(S("a"), true);
    store.SetBool(S("b"), false);
    store.SetInt(S("a"), -7);
    store.SetInt(S("z"), 70000);
    store.SetFloat(S("a"), 0.25f);
    store.SetFloat(S("y"), -3.5f);
    store.SetString(S("a"), S("text"));
    store.SetString(S("w"), S(""));
    store.SetColor(S("a"), Color{0.1f, 0.2f, 0.3f, 0.4f});
    store.SetColor(S("v"), Color{1, 0, 1, 0});
    store.SetMaterial(S("a"), material);
    store.SetMaterial(S("u"), nullptr);
}

void ExpectFilled(PreferenceStore& store, RazezAraruz::Material* material)
{
    EXPECT_EQ(store.GetBoolMap()->GetCount(), 2);
    EXPECT_TRUE(store.GetBool(S("a"), false));
    // The default is true, so the stored false is told apart from a missing key.
    EXPECT_FALSE(store.GetBool(S("b"), true));
    EXPECT_EQ(store.GetInt(S("a"), 0), -7);
    EXPECT_EQ(store.GetInt(S("z"), 0), 70000);
    EXPECT_EQ(store.GetFloat(S("a"), 0), 0.25f);
    EXPECT_EQ(store.GetFloat(S("y"), 0), -3.5f);
    EXPECT_EQ(Text(store.GetString(S("a"), nullptr)), "text");
    // Checks the key alone, so the test does not depend on whether an empty string comes back as
    // empty or as null.
    EXPECT_TRUE(store.GetStringMap()->ContainsKey(S("w")));
    EXPECT_TRUE(SameColor(store.GetColor(S("a"), Color{}), Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_TRUE(SameColor(store.GetColor(S("v"), Color{}), Color{1, 0, 1, 0}));
    EXPECT_EQ(store.GetMaterial(S("a"), nullptr), material);
    // Reading "u" would give null whether or not the entry exists, so the map itself is asked.
    EXPECT_TRUE(store.GetMaterialMap()->ContainsKey(S("u")));
    // The counts catch extra entries. They also prove that "a" is present in the material map when
    // the expected material is null.
    for (const std::int32_t count :
         {store.GetIntMap()->GetCount(), store.GetFloatMap()->GetCount(), store.GetStringMap()->GetCount(),
          store.GetColorMap()->GetCount(), store.GetMaterialMap()->GetCount()})
        EXPECT_EQ(count, 2);
}

TEST_F(PreferenceStoreTest, TheListsCarryEveryMapAcrossSerialization)
{
    PreferenceStore* store = Make();
    RazezAraruz::Material* material = NewMaterial();
    Fill(*store, material);
    // Called by hand here, so the lists can be inspected before anything reads them.
    store->OnBeforeSerialize();
    ASSERT_NE(store->m_IntKeys, nullptr);
    EXPECT_EQ(store->m_IntKeys->GetCount(), 2);
    // Position 1 holds the second key that Fill added, so the lists follow the order of insertion.
    EXPECT_EQ(Text(store->m_IntKeys->GetItem(1)), "z");
    EXPECT_EQ(store->m_IntValues->GetItem(1), 70000) << "keys and values pair by position";

    PreferenceStore* copy = Make();
    // Hands over the list references and leaves the maps of the copy empty, so whatever the copy
    // holds after OnAfterDeserialize came through the lists.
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
    LogCapture capture;
    copy->OnAfterDeserialize();
    EXPECT_EQ(capture.Count(ZuvEvovado::kPreferenceSkippedWarning), 0u);
    ExpectFilled(*copy, material);
}

// Writes the asset's stored fields through the engine's transfer and reads them into `read`.
bool RoundTrip(PreferenceStore& store, PreferenceStore& read)
{
    // Receives the written bytes and outlives the writer. The writing block below closes first, so
    // reading starts on finished data.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    {
        MemoryCacheWriter backend(data);
        StreamedBinaryWrite writer(0);
        writer.GetCachedWriter().Init(&backend);
        TransferManagedObjectStreamedWrite(
            writer, reinterpret_cast<ScriptingObjectPtr>(&store),
            scripting::ObjectGetClass(reinterpret_cast<scripting::Object*>(&store)), nullptr);
        // End finishes the cached writing, so the size is checked after it. A failed or empty
        // write returns false before the reader is set up.
        if (!writer.GetCachedWriter().End() || data.size() == 0)
            return false;
    }
    MemoryCacheReader backend(data);
    StreamedBinaryRead reader(0);
    reader.GetCachedReader().InitAt(&backend, 0, data.size());
    TransferManagedObjectStreamedRead(reader, reinterpret_cast<ScriptingObjectPtr>(&read),
                                      scripting::ObjectGetClass(reinterpret_cast<scripting::Object*>(&read)),
                                      nullptr);
    // The failure state is taken before End closes the reader, and then returned.
    const bool failed = reader.GetCachedReader().IsFailed();
    reader.GetCachedReader().End();
    return !failed;
}

// The engine writes the asset's stored fields (running OnBeforeSerialize) and reads them into a new
// asset (running OnAfterDeserialize).
TEST_F(PreferenceStoreTest, TheAssetRoundTripsThroughTheEnginesTransfer)
{
    PreferenceStore* store = Make();
    Fill(*store, nullptr);
    store->SetMaterial(S("a"), nullptr);
    PreferenceStore* read = Make();
    // A failed transfer ends the test here, since the field checks below would only repeat that
    // failure.
    ASSERT_TRUE(RoundTrip(*store, *read));
    ExpectFilled(*read, nullptr);
}

// Makes no expectations: a store that cannot be made just ends the run. The order matters, as Fill
// and RoundTrip come before the int key list is replaced by one holding a null key, which leads
// the last call into the skipping path.
void PreferenceStoreWarmUp::Exercise()
{
    PreferenceStore* store = Make();
    if (store == nullptr)
        return;
    LogCapture capture;
    Fill(*store, NewMaterial());
    PreferenceStore* read = Make();
    RoundTrip(*store, *read);
    (void)store->Get<double>(S("k"), 1.0);
    store->Set<double>(S("k"), 1.0);
    (void)RaisedClass([&] { (void)store->HasKey(nullptr); });
    (void)RaisedClass([&] { store->Set<RazezAraruz::Material*>(S("n"), nullptr); });
    store->m_IntKeys = ZuvEvovado::PreferenceKeyList::New();
    store->m_IntKeys->Add(nullptr);
    store->OnAfterDeserialize();
}

// A stored asset with a repeated key, a key listed with no value, a null key and a key already in
// the map: each bad pair is skipped with one warning naming the list and the key; the pairs after
// it are still read.
TEST_F(PreferenceStoreTest, BadStoredPairsAreSkippedOneByOne)
{
    PreferenceStore* store = Make();
    // Put in the map before the read, so the stored pair for the same key arrives second.
    store->SetFloat(S("early"), 9.0f);
    auto* keys = ZuvEvovado::PreferenceKeyList::New();
    auto* values = scripting::List<std::int32_t>::New();
    // With the additions below this makes seven keys against six values: one=1, two=2, one=3,
    // three=4, null=5, six=6, and "unpaired" with nothing. The third, fifth and seventh are
    // skipped, which leaves four entries.
    for (const char* key : {"one", "two", "one", "three"})
        keys->Add(S(key));
    for (const std::int32_t v : {1, 2, 3, 4})
        values->Add(v);
    keys->Add(nullptr);
    values->Add(5);
    keys->Add(S("six"));
    values->Add(6);
    keys->Add(S("unpaired"));
    store->m_IntKeys = keys;
    store->m_IntValues = values;
    auto* floatKeys = ZuvEvovado::PreferenceKeyList::New();
    auto* floatValues = scripting::List<float>::New();
    floatKeys->Add(S("early"));
    floatValues->Add(1.0f);
    floatKeys->Add(S("late"));
    floatValues->Add(2.0f);
    store->m_FloatKeys = floatKeys;
    store->m_FloatValues = floatValues;
    // No value list is assigned for the strings, so the key has nothing to pair with.
    auto* stringKeys = ZuvEvovado::PreferenceKeyList::New();
    stringKeys->Add(S("no list"));
    store->m_StringKeys = stringKeys;

    LogCapture capture;
    store->OnAfterDeserialize();
    EXPECT_EQ(store->GetInt(S("one"), 0), 1) << "the first of a repeated key stays";
    EXPECT_EQ(store->GetInt(S("two"), 0), 2);
    // The value 4 shows that a skipped pair still uses up its position. If the values closed up,
    // "three" would get 3.
    EXPECT_EQ(store->GetInt(S("three"), 0), 4) << "pairs after a bad one are read";
    EXPECT_EQ(store->GetInt(S("six"), 0), 6);
    EXPECT_FALSE(store->HasKeyOf<std::int32_t>(S("unpaired")));
    EXPECT_EQ(store->GetIntMap()->GetCount(), 4);
    EXPECT_EQ(store->GetFloat(S("early"), 0), 9.0f) << "a key already present keeps its value";
    EXPECT_EQ(store->GetFloat(S("late"), 0), 2.0f);
    EXPECT_FALSE(store->HasKey(S("no list")));
    // Three from the int lists, one from the floats and one from the strings.
    EXPECT_EQ(capture.Count(ZuvEvovado::kPreferenceSkippedWarning), 5u);
    // A warning names the list, then the reason, then the quoted key. For a null key the last part
    // is left out.
    EXPECT_EQ(capture.Count("m_IntKeys (a repeated key): \"one\""), 1u);
    EXPECT_EQ(capture.Count("m_IntKeys (no key)"), 1u);
    EXPECT_EQ(capture.Count("m_IntKeys (no value): \"unpaired\""), 1u);
    EXPECT_EQ(capture.Count("m_FloatKeys (a repeated key): \"early\""), 1u);
    EXPECT_EQ(capture.Count("m_StringKeys (no value): \"no list\""), 1u);
}
} // namespace
} // namespace zuvevovadotests
