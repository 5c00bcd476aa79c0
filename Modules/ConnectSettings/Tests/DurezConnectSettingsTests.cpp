// The connect settings: defaults and reset, the analytics and purchasing rule, the stored form in
// every transfer kind (its bytes against a hand-built layout, the type tree's order, the byte-swapped
// form, data without the advertising record, the JSON kinds), the slot accessors, and the legacy
// user-id file with its fallback folder and size bound.

#include "Modules/ConnectSettings/DurezConnectSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/TypeRegistry.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/JSONRead.h"
#include "Runtime/Serialize/JSONWrite.h"
#include "Runtime/Serialize/MemoryCacheStreams.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferOptions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuilder.h"
#include "Runtime/Serialize/TypeTreeReader.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
// The crash record as older data stored it (the same fields).
struct OldCrashRecord
{
    // Same type name as the current record, so that the stored node matches it in name and type.
    static const char* GetTypeString() { return "CrashReportingSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Field names and order repeat CrashReportingSettings::Transfer; they must change together
        // for this to remain the same record.
        transfer.Transfer(m_EventUrl, "m_EventUrl");
        transfer.Transfer(m_NativeEventUrl, "m_NativeEventUrl");
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
    }
    core::string m_EventUrl;
    core::string m_NativeEventUrl;
    bool m_Enabled = false;
};

// Data made before the advertising record existed: the manager's fields and the crash record only.
class SettingsWithoutAds : public GlobalGameManager
{
    DECLARE_OBJECT_CLASS(SettingsWithoutAds, GlobalGameManager)
    DECLARE_OBJECT_TRANSFER(SettingsWithoutAds)
public:
    // Nothing is set up here beyond the base; the values to be stored come from the member
    // initializers below.
    SettingsWithoutAds(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
    // Every manager value here differs from the manager's defaults of false, empty and 0, so a
    // field that was not read shows up in the test.
    bool enabled = true;
    bool testMode = true;
    core::string eventUrl{"http://127.0.0.1/events"};
    core::string configUrl{"http://127.0.0.1/config"};
    int32_t initMode = 3;
    OldCrashRecord crash;
};

// The id differs from the manager's 310 because SetUp registers both classes in one type registry.
IMPLEMENT_OBJECT_CLASS(SettingsWithoutAds, 90310, "", kObjectClassNone)

template <class TransferFunction>
void SettingsWithoutAds::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The stored names are those of DurezConnectSettings, not of the members here, as the read
    // looks fields up by name.
    transfer.Transfer(enabled, "m_Enabled");
    transfer.Transfer(testMode, "m_TestMode");
    transfer.Align();
    transfer.Transfer(eventUrl, "m_TestEventUrl");
    transfer.Transfer(configUrl, "m_TestConfigUrl");
    transfer.Transfer(initMode, "m_TestInitMode");
    transfer.Align();
    // The data ends after this record: purchasing, analytics, advertising and performance
    // reporting have no node at all.
    transfer.Transfer(crash, "CrashReportingSettings");
}

IMPLEMENT_OBJECT_TRANSFER(SettingsWithoutAds)

// Little- or big-endian bytes of the streamed layout, built field by field.
struct Layout
{
    // Affects Int alone, and through it the length in front of each string; switches and
    // characters are single bytes and look the same in both orders.
    bool big = false;
    std::vector<uint8_t> bytes;
    // One byte without padding; the caller adds Align where the stored form has it, so
    // neighbouring switches stay packed.
    void Bool(bool value) { bytes.push_back(value ? 1 : 0); }
    void Int(int32_t value)
    {
        const uint32_t v = static_cast<uint32_t>(value);
        // For 0x01020304 the shifts 0, 8, 16, 24 give 04 03 02 01, and with big set the shifts 24,
        // 16, 8, 0 give 01 02 03 04.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (big ? 24 - 8 * i : 8 * i)));
    }
    void Align()
    {
        // Pads with zeros to a multiple of four counted from the start of the stream; nothing is
        // added when the size already fits.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    void String(const char* text)
    {
        // A string is its length, its characters without the terminator, then padding. "cfg" takes
        // 4 + 3 + 1 = 8 bytes.
        Int(static_cast<int32_t>(std::strlen(text)));
        bytes.insert(bytes.end(), text, text + std::strlen(text));
        Align();
    }
};

// Gives each test a fresh type registry and owns the objects made through Make, so that no test
// sees another's objects or context slots.
class ConnectSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tables and the registry must exist before a class can register, and the runtime
        // types are initialized once all classes of the tests are in.
        ASSERT_TRUE(CreateObjectTablesAndTypeRegistry());
        ASSERT_TRUE(RegisterGameManagerClasses());
        ASSERT_TRUE(DurezConnectSettings::RegisterDurezConnectSettingsClass());
        ASSERT_TRUE(SettingsWithoutAds::RegisterClass("Core"));
        ASSERT_TRUE(PlayerSettings::RegisterPlayerSettingsClass());
        InitializeAllRuntimeTypes();
    }
    void TearDown() override
    {
        // The context is cleared before the objects go, so no slot is left pointing at a deleted
        // manager; the tables go last because the objects are deleted while they still exist.
        ClearManagerContext();
        for (Object* object : m_Made)
            DeleteObjectInternal(object);
        DestroyObjectTablesAndTypeRegistry();
    }
    // Creates an object of a registered class and keeps it for TearDown to delete; a test must not
    // delete the result itself.
    template <class T>
    T* Make()
    {
        Object* object =
            ProduceObjectFromType(nullptr, T::GetClassRuntimeType(), 0, kMemBaseObject, kCreateObjectDefault);
        // An EXPECT, since the ASSERT forms return without a value and cannot be used in a
        // function that returns a pointer.
        EXPECT_NE(object, nullptr);
        m_Made.push_back(object);
        return static_cast<T*>(object);
    }
    // A manager whose values mostly differ from the defaults and from their neighbours, so a
    // skipped or swapped field changes the result of Describe.
    DurezConnectSettings* Filled()
    {
        DurezConnectSettings* s = Make<DurezConnectSettings>();
        s->Reset();
        s->m_Enabled = true;
        s->m_TestMode = true;
        s->m_TestEventUrl = "https://127.0.0.1:9/e";
        s->m_TestConfigUrl = "cfg";
        // Four different bytes, so a missing or doubled byte swap changes the number.
        s->m_TestInitMode = 0x01020304;
        s->GetCrashReportingSettings().m_EventUrl = "crash";
        s->GetCrashReportingSettings().m_NativeEventUrl = "native!";
        s->GetCrashReportingSettings().m_Enabled = true;
        s->GetPurchasingSettings().m_TestMode = true;
        // The switches are written directly, past SetEnabled, so the dependency rule plays no part
        // and purchasing stays off beside enabled analytics.
        s->GetAnalyticsSettings().m_Enabled = true;
        s->GetAnalyticsSettings().m_InitializeOnStartup = false;
        s->GetAnalyticsSettings().m_TestEventUrl = "ev";
        s->GetAnalyticsSettings().m_TestConfigUrl = "config-url";
        s->GetAdsSettings().m_TestMode = true;
        s->GetAdsSettings().m_GameId = "12345";
        s->GetPerformanceReportingSettings().m_Enabled = true;
        return s;
    }
    // Flattens every stored field into one line in stored order, parts split by bars, so two
    // managers compare with one EXPECT_EQ and a failure prints all of the values.
    static std::string Describe(DurezConnectSettings& s)
    {
        auto b = [](bool v) { return v ? "1" : "0"; };
        std::string text = std::string(b(s.m_Enabled)) + b(s.m_TestMode) + "|" + s.m_TestEventUrl.c_str() +
                           "|" + s.m_TestConfigUrl.c_str() + "|" + std::to_string(s.m_TestInitMode) + "|";
        const CrashReportingSettings& c = s.GetCrashReportingSettings();
        text +=
            std::string(c.m_EventUrl.c_str()) + "," + c.m_NativeEventUrl.c_str() + "," + b(c.m_Enabled) + "|";
        text += std::string(b(s.GetPurchasingSettings().m_Enabled)) +
                b(s.GetPurchasingSettings().m_TestMode) + "|";
        const DurezAnalyticsSettings& a = s.GetAnalyticsSettings();
        text += std::string(b(a.m_Enabled)) + b(a.m_InitializeOnStartup) + b(a.m_TestMode) + "," +
                a.m_TestEventUrl.c_str() + "," + a.m_TestConfigUrl.c_str() + "|";
        const DurezAdsSettings& d = s.GetAdsSettings();
        text += std::string(b(d.m_Enabled)) + b(d.m_InitializeOnStartup) + b(d.m_TestMode) + "," +
                d.m_GameId.c_str() + "|" + b(s.GetPerformanceReportingSettings().m_Enabled);
        return text;
    }
    // Writes one object to memory and reads it into another through the type tree of the first,
    // the way data of a differing layout is loaded.
    static void TypeTreeRead(Object& from, Object& into, const char* storedName)
    {
        TypeTree tree;
        BuildObjectTypeTree(from, tree, 0);
        // The root takes the given name, so data written by a stand-alone test class is presented
        // as that of the manager.
        TypeTreeSetTypeName(tree, TypeTreeRoot(tree), storedName);
        dynamic_array<uint8_t> data;
        // A failed ASSERT leaves only this helper; the calling test goes on to its own checks.
        ASSERT_TRUE(WriteObjectToMemory(from, data, 0));
        MemoryCacheReader backend(data);
        TypeTreeReader reader;
        // The tree, the data and the backend are locals that the reader works on, so they are
        // declared before it and outlive the transfer.
        TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), 0, kMemBaseObject);
        TypeTreeReaderTransferObject(reader, into);
        EXPECT_FALSE(reader.IsFailed());
    }

    // The pointers made by Make, deleted in TearDown after the context is cleared.
    std::vector<Object*> m_Made;
};

TEST_F(ConnectSettingsTest, ConstructionAndResetGiveTheDefaultsAndAttachEveryRecord)
{
    DurezConnectSettings* fresh = Make<DurezConnectSettings>();
    // Reads as Describe writes: both manager switches off, two empty URLs, init mode 0, then the
    // crash record, purchasing 00, analytics 010 and advertising 010, where the 1 is the start-up
    // switch, and performance 0.
    const std::string defaults = "00|||0|,,0|00|010,,|010,|0";
    // Checked before any explicit Reset call in this test, so it covers the state an object has
    // straight from its creation.
    EXPECT_EQ(Describe(*fresh), defaults);
    ASSERT_EQ(fresh->GetRecords().size(), 5u);
    // The array must follow the stored order, and each entry must be the very record the accessor
    // returns, not a copy.
    const BaseConnectSettings* order[] = {
        &fresh->GetCrashReportingSettings(), &fresh->GetPurchasingSettings(), &fresh->GetAnalyticsSettings(),
        &fresh->GetAdsSettings(), &fresh->GetPerformanceReportingSettings()};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(fresh->GetRecords()[i], order[i]) << i;
        EXPECT_EQ(fresh->GetRecords()[i]->GetOwner(), fresh) << i;
    }

    // Starting from changed values shows that Reset really restores the defaults rather than
    // finding them in place.
    DurezConnectSettings* filled = Filled();
    filled->Reset();
    // The URLs of the manager, the crash record and the analytics record survive a reset; the game
    // id does not.
    EXPECT_EQ(Describe(*filled),
              "00|https://127.0.0.1:9/e|cfg|0|crash,native!,0|00|010,ev,config-url|010,|0");
}

TEST_F(ConnectSettingsTest, AnalyticsAndPurchasingFollowEachOther)
{
    struct Case
    {
        // The state put in place before the call.
        bool analytics, purchasing; // before
        bool setAnalytics;          // which record is set
        bool value;
        bool analyticsAfter, purchasingAfter;
    };
    const Case cases[] = {
        {true, true, true, false, false, false},  // analytics off takes purchasing with it
        {true, false, true, false, false, false}, // nothing to take
        {false, false, false, true, true, true},  // purchasing on brings analytics
        {true, false, false, true, true, true},   // analytics already on
        {true, true, false, false, true, false},  // purchasing off leaves analytics
        {false, false, true, true, true, false},  // analytics on leaves purchasing
    };
    DurezConnectSettings* s = Make<DurezConnectSettings>();
    for (const Case& c : cases)
    {
        // StoreEnabled bypasses the rule; with SetEnabled a starting state could already switch
        // the other record.
        s->GetAnalyticsSettings().StoreEnabled(c.analytics);
        s->GetPurchasingSettings().StoreEnabled(c.purchasing);
        // Called through the base class, so the test also relies on SetEnabled being virtual. The
        // cast gives both branches a common type, which two sibling records lack.
        BaseConnectSettings& target = c.setAnalytics
                                          ? static_cast<BaseConnectSettings&>(s->GetAnalyticsSettings())
                                          : s->GetPurchasingSettings();
        target.SetEnabled(c.value);
        // The row number is printed on failure; it comes from the address, so c has to stay a
        // reference into the array.
        EXPECT_EQ(s->GetAnalyticsSettings().GetEnabled(), c.analyticsAfter) << &c - cases;
        EXPECT_EQ(s->GetPurchasingSettings().GetEnabled(), c.purchasingAfter) << &c - cases;
    }
    // The side-effect-free setter never reaches the other record.
    s->GetAnalyticsSettings().StoreEnabled(true);
    s->GetPurchasingSettings().StoreEnabled(true);
    // Leaves purchasing on with analytics off, a state that SetEnabled called on either record
    // does not leave behind.
    s->GetAnalyticsSettings().SetEnabledWithoutSideEffects(false);
    EXPECT_FALSE(s->GetAnalyticsSettings().GetEnabled());
    EXPECT_TRUE(s->GetPurchasingSettings().GetEnabled());
    // A record of no manager stores its value alone.
    DurezPurchasingSettings loose;
    // With no owner the null test in SetEnabled stops before analytics is looked up.
    loose.SetEnabled(true);
    EXPECT_TRUE(loose.GetEnabled());
}

// Compares the written bytes with a layout put together by hand, then feeds the same layout in
// big-endian order through the type tree.
TEST_F(ConnectSettingsTest, TheStreamedBytesFollowTheStoredOrderInBothByteOrders)
{
    DurezConnectSettings* s = Filled();
    for (const bool swapped : {false, true})
    {
        Layout expected;
        expected.big = swapped;
        // The layout starts at the manager's own switch, so the game-manager base is expected to
        // add no bytes of its own.
        expected.Bool(true);
        expected.Bool(true);
        // Two switches and two zero bytes bring the stream to 4 bytes.
        expected.Align();
        // 21 characters: 4 for the length, 21 for the text and 3 of padding make 28.
        expected.String("https://127.0.0.1:9/e");
        expected.String("cfg");
        expected.Int(0x01020304);
        // The crash record begins here, with its two strings ahead of the switch.
        expected.String("crash");
        expected.String("native!");
        expected.Bool(true);
        expected.Align();
        // Purchasing: off, with test mode on.
        expected.Bool(false);
        expected.Bool(true);
        expected.Align();
        // Analytics: on, no start-up initialization, no test mode; the padding comes before its
        // two strings.
        expected.Bool(true);
        expected.Bool(false);
        expected.Bool(false);
        expected.Align();
        expected.String("ev");
        expected.String("config-url");
        // Advertising: off, with the start-up switch still at its default and test mode on.
        expected.Bool(false);
        expected.Bool(true);
        expected.Bool(true);
        expected.Align();
        expected.String("12345");
        // Performance reporting closes the stream with one switch and three zero bytes, 124 bytes
        // in all.
        expected.Bool(true);
        expected.Align();

        if (!swapped)
        {
            dynamic_array<uint8_t> data;
            ASSERT_TRUE(WriteObjectToMemory(*s, data, 0));
            // An exact match of the whole vector also catches extra bytes at the end, which a read
            // back alone could miss.
            EXPECT_EQ(std::vector<uint8_t>(data.begin(), data.end()), expected.bytes);
            DurezConnectSettings* read = Make<DurezConnectSettings>();
            ASSERT_TRUE(ReadObjectFromMemory(*read, data, 0));
            EXPECT_EQ(Describe(*read), Describe(*s));
            // The direct read covers only the unswapped order; the steps below belong to the
            // swapped pass.
            continue;
        }
        // Data of the other byte order is read through the type tree with the swap option.
        TypeTree tree;
        // The tree describes fields and not byte order, so the one built from the live object also
        // fits the swapped data.
        BuildObjectTypeTree(*s, tree, 0);
        dynamic_array<uint8_t> data;
        // The input is the hand-built layout itself, as no swapped write takes place here.
        data.assign(expected.bytes.data(), expected.bytes.data() + expected.bytes.size());
        MemoryCacheReader backend(data);
        TypeTreeReader reader;
        TypeTreeReaderInit(reader, TypeTreeRoot(tree), &backend, 0, int64_t(data.size()), kTransferSwapBytes,
                           kMemBaseObject);
        DurezConnectSettings* read = Make<DurezConnectSettings>();
        TypeTreeReaderTransferObject(reader, *read);
        EXPECT_FALSE(reader.IsFailed());
        // Checked on its own because a wrong swap is plainest in this number: left as it lies, it
        // would read 0x04030201.
        EXPECT_EQ(read->m_TestInitMode, 0x01020304);
        EXPECT_EQ(Describe(*read), Describe(*s));
    }
}

// Pins the names, types and order that stored data depends on; renaming a field in a Transfer
// fails here.
TEST_F(ConnectSettingsTest, TheTypeTreeNamesTheFieldsAndRecordsInOrder)
{
    DurezConnectSettings* s = Make<DurezConnectSettings>();
    TypeTree tree;
    BuildObjectTypeTree(*s, tree, 0);
    std::vector<std::string> top;
    // Only the direct children of the root are listed, so each record shows up as a single node.
    for (TypeTreeIterator child = TypeTreeRoot(tree).FirstChild(); !child.IsNull(); child = child.Next())
        top.push_back(std::string(child.Name()) + ":" + child.Type());
    EXPECT_EQ(top, (std::vector<std::string>{
                       "m_Enabled:bool", "m_TestMode:bool", "m_TestEventUrl:string", "m_TestConfigUrl:string",
                       "m_TestInitMode:int", "CrashReportingSettings:CrashReportingSettings",
                       "DurezPurchasingSettings:DurezPurchasingSettings",
                       "DurezAnalyticsSettings:DurezAnalyticsSettings", "DurezAdsSettings:DurezAdsSettings",
                       "PerformanceReportingSettings:PerformanceReportingSettings"}));
    // Pairs a record's node name with the fields expected directly beneath it, in order.
    struct Record
    {
        const char* node;
        std::vector<std::string> fields;
    };
    const Record records[] = {
        {"CrashReportingSettings", {"m_EventUrl", "m_NativeEventUrl", "m_Enabled"}},
        {"DurezPurchasingSettings", {"m_Enabled", "m_TestMode"}},
        {"DurezAnalyticsSettings",
         {"m_Enabled", "m_InitializeOnStartup", "m_TestMode", "m_TestEventUrl", "m_TestConfigUrl"}},
        {"DurezAdsSettings", {"m_Enabled", "m_InitializeOnStartup", "m_TestMode", "m_GameId"}},
        {"PerformanceReportingSettings", {"m_Enabled"}},
    };
    for (const Record& record : records)
    {
        const TypeTreeIterator node = TypeTreeRoot(tree).FindChild(record.node);
        // Stops before the children of a missing node are walked.
        ASSERT_FALSE(node.IsNull()) << record.node;
        std::vector<std::string> fields;
        for (TypeTreeIterator child = node.FirstChild(); !child.IsNull(); child = child.Next())
            fields.push_back(child.Name());
        EXPECT_EQ(fields, record.fields) << record.node;
    }
    // The dotted path steps into the string node, down to the array that holds its characters.
    const TypeTreeIterator string = TypeTreeRoot(tree).FindChild("m_TestEventUrl.Array");
    ASSERT_FALSE(string.IsNull());
    // The element node is the second child of the array, hence the step past the first.
    EXPECT_STREQ(string.FirstChild().Next().Name(), "data");
    EXPECT_STREQ(string.FirstChild().Next().Type(), "char");

    // The checked read through the manager's own tree gives back every value.
    DurezConnectSettings* filled = Filled();
    DurezConnectSettings* read = Make<DurezConnectSettings>();
    // The stored name equals the real class name here, so this is the plain case of data and code
    // that agree.
    TypeTreeRead(*filled, *read, "DurezConnectSettings");
    EXPECT_EQ(Describe(*read), Describe(*filled));
}

// Older data sets what it contains and leaves the other records as Reset made them.
TEST_F(ConnectSettingsTest, DataWithoutTheAdsRecordKeepsItsDefaults)
{
    SettingsWithoutAds* old = Make<SettingsWithoutAds>();
    // Distinct text in the nested record shows that the read also descends into records and does
    // not stop at the manager's own fields.
    old->crash.m_EventUrl = "old-crash";
    DurezConnectSettings* read = Make<DurezConnectSettings>();
    // The reader does not fill in what is missing, so the defaults have to be in place before the
    // read.
    read->Reset();
    TypeTreeRead(*old, *read, "DurezConnectSettings");
    EXPECT_TRUE(read->m_Enabled);
    EXPECT_TRUE(read->m_TestMode);
    EXPECT_STREQ(read->m_TestEventUrl.c_str(), "http://127.0.0.1/events");
    EXPECT_STREQ(read->m_TestConfigUrl.c_str(), "http://127.0.0.1/config");
    EXPECT_EQ(read->m_TestInitMode, 3);
    EXPECT_STREQ(read->GetCrashReportingSettings().m_EventUrl.c_str(), "old-crash");
    // This switch is true by default, so it tells a kept default apart from a record zeroed by the
    // read.
    EXPECT_TRUE(read->GetAdsSettings().m_InitializeOnStartup);
    EXPECT_TRUE(read->GetAnalyticsSettings().m_InitializeOnStartup);
}

TEST_F(ConnectSettingsTest, TheJsonKindsRoundTripEveryField)
{
    // Filled makes the round trip meaningful: a field lost in the text would come back as its
    // default and alter the description.
    DurezConnectSettings* filled = Filled();
    JSONWrite writer;
    filled->VirtualTransfer(writer);
    core::string text;
    JSONWriteOutputToString(writer, text, false);
    // The nested object is matched as one piece, which pins the key order, the lack of spaces and
    // switches written as true and false rather than numbers.
    EXPECT_NE(std::string(text.c_str())
                  .find("\"DurezAdsSettings\":{\"m_Enabled\":false,\"m_InitializeOnStartup\":"
                        "true,\"m_TestMode\":true,\"m_GameId\":\"12345\"}"),
              std::string::npos)
        << text.c_str();
    DurezConnectSettings* read = Make<DurezConnectSettings>();
    // The reader takes the text and its size, and the text stays alive until the transfer is done.
    JSONRead reader(text.c_str(), text.size(), 0);
    read->VirtualTransfer(reader);
    EXPECT_EQ(Describe(*read), Describe(*filled));
}

TEST_F(ConnectSettingsTest, TheAccessorsReadSlotNineteen)
{
    // The slot is empty at this point, so each accessor must give null and the switch false
    // without touching a manager.
    EXPECT_EQ(GetConnectSettings(), nullptr);
    EXPECT_EQ(GetConnectAnalyticsSettings(), nullptr);
    EXPECT_EQ(GetConnectPurchasingSettings(), nullptr);
    EXPECT_EQ(GetConnectAdsSettings(), nullptr);
    EXPECT_EQ(GetConnectPerformanceReportingSettings(), nullptr);
    EXPECT_FALSE(GetConnectSettingsEnabled());
    // Another class in the slot does not count.
    SettingsWithoutAds* other = Make<SettingsWithoutAds>();
    // This class shares the GlobalGameManager base but is not a DurezConnectSettings, so the type
    // check has to turn it down.
    SetManagerInContext(kManagerConnectSettings, other);
    EXPECT_EQ(GetConnectSettings(), nullptr);

    DurezConnectSettings* s = Filled();
    // Replaces the other object in the slot; that one is still deleted by TearDown.
    SetManagerInContext(kManagerConnectSettings, s);
    EXPECT_EQ(GetConnectSettings(), s);
    // Compares addresses: the accessors must reach the records inside the manager, so that a
    // change made through them is seen by others.
    EXPECT_EQ(GetConnectAnalyticsSettings(), &s->GetAnalyticsSettings());
    EXPECT_EQ(GetConnectPurchasingSettings(), &s->GetPurchasingSettings());
    EXPECT_EQ(GetConnectAdsSettings(), &s->GetAdsSettings());
    EXPECT_EQ(GetConnectPerformanceReportingSettings(), &s->GetPerformanceReportingSettings());
    // True because Filled turns the manager's own switch on; the records' switches are not
    // consulted.
    EXPECT_TRUE(GetConnectSettingsEnabled());
    EXPECT_STREQ(GetManagerExpectedClassName(kManagerConnectSettings), "DurezConnectSettings");
}

TEST(LegacyCloudUserId, TheMarkedIdIsCutFromTheText)
{
    struct Case
    {
        std::string text;
        const char* id;
    };
    // The marker must match to the letter, so a space after the colon gives nothing, and so does
    // an id without a closing quote. With two markers the first wins. The text with a leading zero
    // byte is given its length of 23, as the string would otherwise end at that byte.
    const Case cases[] = {
        {"{\"userid\":\"abc\",\"x\":1}", "abc"},
        {"{\"userid\": \"abc\"}", ""},
        {"userid", ""},
        {"{\"userid\":\"unterminated", ""},
        {"{\"userid\":\"\"}", ""},
        {"{\"a\":1,\"userid\":\"first\",\"userid\":\"second\"}", "first"},
        {std::string("\0{\"userid\":\"after-nul\"}", 23), "after-nul"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ExtractLegacyCloudUserId(c.text.data(), c.text.size()).c_str(), c.id) << c.text;
    // The length of 5 must be ignored when there is no text.
    EXPECT_STREQ(ExtractLegacyCloudUserId(nullptr, 5).c_str(), "");
}

// Walks the lookup through its states on one directory, so each step builds on the files left by
// the one before.
TEST(LegacyCloudUserId, TheFirstFolderWinsThenTheCloudFolderAndLargeFilesAreRefused)
{
    TemporaryDirectory root{"legacy-user-id"};
    ASSERT_FALSE(root.Path().empty());
    const core::string base(root.Path().c_str());
    const std::string project = root.Path() + "/Durez/proj-1";
    // Creates the folder, then replaces the values file in it; later calls rely on overwriting
    // earlier contents.
    auto write = [&](const std::string& folder, const std::string& bytes)
    {
        std::filesystem::create_directories(project + "/" + folder);
        root.Write("Durez/proj-1/" + folder + "/values", bytes);
    };
    EXPECT_STREQ(ReadLegacyCloudUserIdFrom(base, "proj-1").c_str(), "") << "no file";

    write("Cloud/Analytics", "{\"userid\":\"cloud-id\"}");
    // The first path does not exist yet, so the read falls through to the second.
    EXPECT_STREQ(ReadLegacyCloudUserIdFrom(base, "proj-1").c_str(), "cloud-id") << "only the cloud folder";
    EXPECT_STREQ(ReadLegacyCloudUserIdFrom(base, "proj-2").c_str(), "") << "another project";

    write("Analytics", "{\"userid\":\"first-id\"}");
    // Both files exist now, and the cloud id must no longer be returned.
    EXPECT_STREQ(ReadLegacyCloudUserIdFrom(base, "proj-1").c_str(), "first-id");

    // The first file opens, so its empty id stands even with an id in the second.
    write("Analytics", "");
    EXPECT_STREQ(ReadLegacyCloudUserIdFrom(base, "proj-1").c_str(), "");

    // Exactly 1 MiB is read; one byte more gives nothing.
    std::string big(kLegacyUserIdFileLimit, ' ');
    const std::string marked = "{\"userid\":\"big-id\"}";
    // The id sits in the last 19 bytes, from offset 1048557, so a read that stopped short of the
    // limit would miss it.
    big.replace(big.size() - marked.size(), marked.size(), marked);
    write("Analytics", big);
    EXPECT_STREQ(ReadLegacyCloudUserIdFrom(base, "proj-1").c_str(), "big-id");
    write("Analytics", big + " ");
    // The cloud file still holds its id, so the empty result also shows that an oversized first
    // file does not lead on to the second.
    EXPECT_STREQ(ReadLegacyCloudUserIdFrom(base, "proj-1").c_str(), "");

    // Returns before a path is built, although the project id is a valid one.
    EXPECT_STREQ(ReadLegacyCloudUserIdFrom(core::string(), "proj-1").c_str(), "") << "no documents folder";
}

// Covers the version without arguments, which takes the folder from the user's directories and the
// project id from the player settings.
TEST_F(ConnectSettingsTest, TheDefaultReadUsesTheDocumentsFolderAndTheProjectId)
{
    TemporaryDirectory root{"legacy-user-id-home"};
    ASSERT_FALSE(root.Path().empty());
    // Redirects the user folders into the temporary directory, so the test does not depend on what
    // the real ones contain.
    root.UseAsUserFolders();
    const std::string folder = root.Path() + "/data/vantorel/Durez/project-7/Cloud/Analytics";
    std::filesystem::create_directories(folder);
    // Only the cloud folder is filled, so the default read passes through the fallback as well.
    root.Write("data/vantorel/Durez/project-7/Cloud/Analytics/values", "{\"userid\":\"home-id\"}");
    PlayerSettings* player = Make<PlayerSettings>();
    player->cloudProjectId = "project-7";
    // The player settings have to be in their slot before the call, as the read takes no project
    // id of its own.
    SetManagerInContext(kManagerPlayerSettings, player);
    EXPECT_STREQ(ReadLegacyCloudUserId().c_str(), "home-id");
    player->cloudProjectId = "project-8";
    // The project id is looked up anew on each call, so the change takes effect at once and leads
    // to a folder that does not exist.
    EXPECT_STREQ(ReadLegacyCloudUserId().c_str(), "");
}
} // namespace
