// The platform's small services: the clipboard (in-process and a host's), the received local
// notifications with their bound, the calendar numbers both ways, and the crash report's renderer
// and build lines filled when graphics come up.
#include "PlatformDependent/iPhonePlayer/PlatformServices/PlatformServices.h"

#include <gtest/gtest.h>

#include "PlatformDependent/iPhonePlayer/CrashReport.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/GlobalCallbacks.h"

namespace
{
// An in-memory host clipboard. hasText tells "nothing was ever set" apart from "an empty text was
// set", which the text alone cannot show, and writes counts the calls that got through to the
// host.
class RecordingClipboard final : public HostClipboard
{
public:
    bool GetText(std::string& out) override
    {
        // Returning false leaves out untouched, so the caller has to supply the empty text itself.
        if (!hasText)
            return false;
        out = text;
        return true;
    }
    void SetText(const std::string& value) override
    {
        text = value;
        hasText = true;
        ++writes;
    }
    std::string text;
    bool hasText = false;
    int writes = 0;
};

// Builds the result from pointer and size, so the comparison does not stop early at a NUL inside
// the text.
std::string CopyBuffer()
{
    core::string text;
    GetSystemCopyBuffer(text);
    return std::string(text.c_str(), text.size());
}
} // namespace

TEST(PlatformServices, TheClipboardGivesEmptyTextWhenItHoldsNone)
{
    RecordingClipboard host;
    // The host is a local of this test, so the registration has to be taken back before the test
    // returns; the later switch to the in-process clipboard does that too.
    SetHostClipboard(&host);
    EXPECT_EQ(CopyBuffer(), "") << "a clipboard without text";
    // A two-byte UTF-8 character and a line break show that the bytes go through unchanged in both
    // directions.
    SetSystemCopyBuffer("caf\xC3\xA9 line\nnext");
    EXPECT_EQ(host.text, "caf\xC3\xA9 line\nnext");
    EXPECT_EQ(CopyBuffer(), "caf\xC3\xA9 line\nnext");
    SetSystemCopyBuffer(nullptr);
    EXPECT_TRUE(host.hasText);
    EXPECT_EQ(host.text, "") << "a null text sets the empty text";
    // The null text counts as a real write: one call for the accented text and one for null make
    // two.
    EXPECT_EQ(host.writes, 2);

    // The in-process clipboard keeps what was set apart from the host's.
    SetHostClipboard(nullptr);
    SetSystemCopyBuffer("in process");
    EXPECT_EQ(CopyBuffer(), "in process");
    EXPECT_EQ(host.text, "");
}

TEST(PlatformServices, ReceivedLocalNotificationsAreKeptInArrivalOrder)
{
    // The received list is shared by the whole process, so it is emptied before counting and again
    // at the end.
    ClearReceivedLocalNotifications();
    LocalNotificationRecord first;
    first.alertBody = "Your daily level is ready";
    first.fireDateTicks = 638000000000000000;
    first.repeatCalendar = "NSGregorianCalendar";
    LocalNotificationRecord second;
    second.alertBody = "Come back";
    second.userInfo = R"({"world":2})";
    second.hasAction = false;
    ASSERT_TRUE(DurezRememberLocalNotification(first));
    ASSERT_TRUE(DurezRememberLocalNotification(second));
    // Changes the caller's record after the hand-over; the first entry must still read the old
    // body below.
    first.alertBody = "changed after it was handed over";

    ASSERT_EQ(GetReceivedLocalNotificationCount(), 2u);
    LocalNotificationRecord out;
    ASSERT_TRUE(GetReceivedLocalNotification(0, out));
    EXPECT_EQ(out.alertBody, "Your daily level is ready") << "the list keeps a copy";
    EXPECT_EQ(out.repeatCalendar, "NSGregorianCalendar");
    ASSERT_TRUE(GetReceivedLocalNotification(1, out));
    EXPECT_EQ(out, second);
    // Two records occupy the indices 0 and 1, so 2 is the first index past the end.
    EXPECT_FALSE(GetReceivedLocalNotification(2, out));
    ClearReceivedLocalNotifications();
    EXPECT_EQ(GetReceivedLocalNotificationCount(), 0u);
    EXPECT_FALSE(GetReceivedLocalNotification(0, out));
}

TEST(PlatformServices, CalendarIdentifiersAndNumbersMapBothWays)
{
    // Each pair is checked in both directions, so a new calendar needs an entry in both mappings
    // to pass here.
    const std::pair<const char*, uint32_t> calendars[] = {
        {"NSGregorianCalendar", 0},  {"NSBuddhistCalendar", 1},         {"NSChineseCalendar", 2},
        {"NSHebrewCalendar", 3},     {"NSIslamicCalendar", 4},          {"NSIslamicCivilCalendar", 5},
        {"NSJapaneseCalendar", 6},   {"NSRepublicOfChinaCalendar", 7}, {"NSPersianCalendar", 8},
        {"NSIndianCalendar", 9},     {"NSISO8601Calendar", 10},
    };
    for (const auto& [identifier, number] : calendars)
    {
        SCOPED_TRACE(identifier);
        EXPECT_EQ(CalendarNumberFromIdentifier(identifier), std::optional<uint32_t>(number));
        ASSERT_NE(CalendarIdentifierFromNumber(number), nullptr);
        EXPECT_STREQ(CalendarIdentifierFromNumber(number), identifier);
    }
    // Near misses: empty, a bare prefix, another letter case and a trailing space. The match must
    // cover the whole identifier exactly.
    for (const char* unknown : {"", "NSGregorian", "nsgregoriancalendar", "NSGregorianCalendar "})
        EXPECT_EQ(CalendarNumberFromIdentifier(unknown), std::nullopt) << "'" << unknown << "'";
    // The table's last number is 10, so 11 is the first one without an identifier; 0xFFFFFFFF is
    // what -1 becomes as an unsigned number.
    EXPECT_EQ(CalendarIdentifierFromNumber(11), nullptr);
    EXPECT_EQ(CalendarIdentifierFromNumber(0xFFFFFFFFu), nullptr);
}

// Once installed, graphics coming up keep the renderer for the crash report; removed, a later
// start keeps nothing new. Installing twice registers once.
TEST(PlatformServices, GraphicsStartKeepsTheRendererForTheCrashReport)
{
    ClearCrashReportDeviceData();
    CallbackArray& initialized = GlobalCallbacksGet()[kGlobalCallbackGraphicsInitialized];
    // Other code may have registered for the same event, so the test compares with the count
    // before installing instead of a fixed number.
    const size_t before = initialized.Count();
    InstallCrashReportCallbacks();
    InstallCrashReportCallbacks();
    EXPECT_EQ(initialized.Count(), before + 1);
    EXPECT_STREQ(GetCrashReportRenderer(), "");

    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps object is shared, so its renderer text is saved here and put back once the last
    // callback run is over.
    const core::string saved = caps.rendererString;
    caps.rendererString = "Renderer A";
    initialized.InvokeAll();
    EXPECT_STREQ(GetCrashReportRenderer(), "Renderer A");

    RemoveCrashReportCallbacks();
    caps.rendererString = "Renderer B";
    // The event fires with "Renderer B" in the caps, but the removed callback no longer copies it,
    // so the report still holds "Renderer A".
    initialized.InvokeAll();
    EXPECT_STREQ(GetCrashReportRenderer(), "Renderer A");
    caps.rendererString = saved;
    ClearCrashReportDeviceData();
    EXPECT_STREQ(GetCrashReportRenderer(), "");
}

namespace
{
// The source is a plain function without a user argument, so the answer it gives has to live in a
// global that the test changes between calls.
CrashReportAnalyticsData g_Analytics;
bool AnalyticsAnswer(CrashReportAnalyticsData& out)
{
    out = g_Analytics;
    return true;
}
} // namespace

// The analytics client's fields: the identifier hidden as "unknown" behind either opt-out flag,
// nothing without a client; graphics coming up records them.
TEST(PlatformServices, TheCrashReportKeepsTheAnalyticsFieldsUnderItsOptOutRule)
{
    ClearCrashReportDeviceData();
    // With no source installed the two numbers are still kept, at index 0 and 1, while the
    // identifier stays empty; index 2 lies past them and reads 0.
    RecordCrashReportAnalytics(3, 4);
    EXPECT_STREQ(GetCrashReportDeviceIdentifier(), "") << "no analytics client";
    EXPECT_EQ(GetCrashReportAnalyticsValue(0), 3);
    EXPECT_EQ(GetCrashReportAnalyticsValue(1), 4);
    EXPECT_EQ(GetCrashReportAnalyticsValue(2), 0);

    SetCrashReportAnalyticsSource(&AnalyticsAnswer);
    struct Case
    {
        bool limitTracking;
        bool statsDisabled;
        const char* identifier;
    };
    // All four flag combinations: the real identifier shows only when both are false. The
    // configuration text is not hidden by either flag.
    const Case cases[] = {
        {false, false, "device-7"}, {true, false, "unknown"}, {false, true, "unknown"}, {true, true, "unknown"}};
    for (const Case& c : cases)
    {
        // The identifier given is "device-7" in each case, so a different result can only come
        // from the two flags.
        g_Analytics = CrashReportAnalyticsData{"config-text", "device-7", c.limitTracking, c.statsDisabled};
        RecordCrashReportAnalytics(1, 2);
        EXPECT_STREQ(GetCrashReportDeviceIdentifier(), c.identifier);
        EXPECT_STREQ(GetCrashReportAnalyticsConfiguration(), "config-text");
    }

    InstallCrashReportCallbacks();
    // The last case of the loop left both flags true; without clearing them the new identifier
    // would come out as "unknown".
    g_Analytics.limitTracking = false;
    g_Analytics.deviceStatsDisabled = false;
    g_Analytics.deviceIdentifier = "device-8";
    // RecordCrashReportAnalytics is not called here: the installed callback has to ask the source
    // by itself for "device-8" to appear.
    GlobalCallbacksGet()[kGlobalCallbackGraphicsInitialized].InvokeAll();
    EXPECT_STREQ(GetCrashReportDeviceIdentifier(), "device-8");
    // The callback and the source are global, so both are taken out before the data is cleared,
    // leaving later tests an empty report.
    RemoveCrashReportCallbacks();
    SetCrashReportAnalyticsSource(nullptr);
    ClearCrashReportDeviceData();
    EXPECT_STREQ(GetCrashReportAnalyticsConfiguration(), "");
}
