// The package version value: parsing, equality with and without core numbers, ordering with unset
// numbers last, the hash recurrence and the format pattern language.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "Managed/ZuvEvovado/Support/VersionInfo.h"

namespace zuvevovadotests
{
namespace
{
using ZuvEvovado::VersionInfo;
using ZuvEvovado::VersionStage;

VersionInfo V(std::int32_t major, std::int32_t minor, std::int32_t patch, std::int32_t build = -1,
              VersionStage stage = VersionStage::None, const char* metadata = nullptr)
{
    return VersionInfo(major, minor, patch, build, stage, std::string("2027-01-03"),
                       metadata != nullptr ? std::optional<std::string>(metadata) : std::nullopt);
}

TEST(VersionInfo, ParsingReadsCoreStageBuildAndMetadata)
{
    const struct
    {
        const char* text;
        bool parsed;
        std::int32_t major, minor, patch, build;
        VersionStage stage;
        const char* metadata;
    } cases[] = {
        {"1.2.3", true, 1, 2, 3, -1, VersionStage::None, nullptr},
        {"v1.2.3-beta.4+abc", true, 1, 2, 3, 4, VersionStage::Beta, "abc"},
        {"10.0.7b12", true, 10, 0, 7, 12, VersionStage::Beta, nullptr},
        {"2.1.0-preview3", true, 2, 1, 0, 3, VersionStage::Preview, nullptr},
        {"2.1.0-ALPHA", true, 2, 1, 0, 0, VersionStage::Alpha, nullptr},
        {"4.0.0-rc.2", true, 4, 0, 0, 2, VersionStage::Release, nullptr},
        {"4.0.0-dev.9 +x y", true, 4, 0, 0, 9, VersionStage::Development, "x"},
        {"4.0.0-weird.9", true, 4, 0, 0, 9, VersionStage::None, nullptr},
        {"release 3.4.5.6", true, 3, 4, 5, -1, VersionStage::None, nullptr},
        {"99999999999.1.2", true, 0, 1, 2, -1, VersionStage::None, nullptr},
        {"1.2.3-beta.99999999999", true, 1, 2, 3, 0, VersionStage::Beta, nullptr},
        {"1.2", false, -1, -1, -1, -1, VersionStage::None, nullptr},
        {"1..2.3", false, -1, -1, -1, -1, VersionStage::None, nullptr},
        {"", false, -1, -1, -1, -1, VersionStage::None, nullptr},
        {"no digits", false, -1, -1, -1, -1, VersionStage::None, nullptr},
    };
    for (const auto& c : cases)
    {
        VersionInfo v = V(7, 7, 7, 7, VersionStage::Beta, "stale");
        EXPECT_EQ(VersionInfo::TryParseVersion(c.text, v), c.parsed) << c.text;
        EXPECT_EQ(v.major, c.major) << c.text;
        EXPECT_EQ(v.minor, c.minor) << c.text;
        EXPECT_EQ(v.patch, c.patch) << c.text;
        EXPECT_EQ(v.build, c.build) << c.text;
        EXPECT_EQ(v.stage, c.stage) << c.text;
        EXPECT_EQ(v.metadata.has_value(), c.metadata != nullptr) << c.text;
        if (c.metadata != nullptr && v.metadata)
        {
            EXPECT_EQ(*v.metadata, c.metadata) << c.text;
        }
    }
    VersionInfo none = V(1, 1, 1);
    EXPECT_FALSE(VersionInfo::TryParseVersion(static_cast<const char*>(nullptr), none));
    EXPECT_EQ(none.major, -1) << "the output is always a new version";

    const VersionInfo fromText("3.2.1-beta.5", std::string("yesterday"));
    EXPECT_EQ(fromText.major, 3);
    EXPECT_EQ(fromText.build, 5);
    EXPECT_FALSE(fromText.metadata.has_value()) << "the parsed (missing) metadata replaces the text";
    EXPECT_EQ(*fromText.date, "yesterday");
    const VersionInfo unparsed("not a version", std::nullopt);
    EXPECT_EQ(*unparsed.metadata, "not a version");
    EXPECT_FALSE(unparsed.HasCoreNumbers());

    const VersionInfo& current = VersionInfo::kCurrentPackageVersion;
    EXPECT_EQ(current.FormatVersion("M.m.p-T.b"), "1.0.0-Beta.1");
    EXPECT_EQ(*current.date, ZuvEvovado::kCurrentVersionDate);
}

TEST(VersionInfo, StagesAndBuildsFromText)
{
    const struct
    {
        const char* text;
        VersionStage stage;
        std::int32_t build;
    } cases[] = {
        {"alpha.3", VersionStage::Alpha, 3},   {"b7", VersionStage::Beta, 7},
        {"Preview", VersionStage::Preview, 0}, {"pre2", VersionStage::Preview, 2},
        {"f1", VersionStage::Release, 1},      {"dev", VersionStage::Development, 0},
        {"banana", VersionStage::None, 0},     {"", VersionStage::None, 0},
        {"x12y34", VersionStage::None, 12},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(VersionInfo::StageFromText(c.text), c.stage) << c.text;
        EXPECT_EQ(VersionInfo::BuildFromText(c.text), c.build) << c.text;
    }
    EXPECT_STREQ(ZuvEvovado::VersionStageName(VersionStage::Development), "Development");
    EXPECT_STREQ(ZuvEvovado::VersionStageName(VersionStage::Release), "Release");
    EXPECT_EQ(ZuvEvovado::VersionStageName(VersionStage::None), nullptr);
}

TEST(VersionInfo, EqualityWithAndWithoutCoreNumbers)
{
    const VersionInfo a = V(1, 2, -1, -1, VersionStage::None, "same");
    const VersionInfo b = V(1, 2, -1, 5, VersionStage::Beta, "same");
    const VersionInfo c = V(1, 2, -1, -1, VersionStage::None, "other");
    const VersionInfo empty = V(1, 2, -1, -1, VersionStage::None, "");
    EXPECT_FALSE(a.HasCoreNumbers());
    EXPECT_TRUE(a == b) << "without core numbers the metadata decides";
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(empty == empty) << "no metadata, nothing to be equal by";
    EXPECT_EQ(a.GetHashCode(), b.GetHashCode());

    const VersionInfo x = V(1, 2, 3, 4, VersionStage::Beta, "one");
    const VersionInfo y = V(1, 2, 3, 4, VersionStage::Beta, "two");
    EXPECT_TRUE(x == y) << "with core numbers the texts are ignored";
    EXPECT_NE(x, V(1, 2, 3, 5, VersionStage::Beta));
    EXPECT_NE(x, V(1, 2, 3, 4, VersionStage::Alpha));
    EXPECT_FALSE(x == a);
    EXPECT_TRUE(ZuvEvovado::VersionsEqual(nullptr, nullptr));
    EXPECT_FALSE(ZuvEvovado::VersionsEqual(nullptr, &x));
    EXPECT_FALSE(ZuvEvovado::VersionsEqual(&x, nullptr));
}

TEST(VersionInfo, OrderingPutsUnsetPatchStageAndBuildLast)
{
    const struct
    {
        VersionInfo a;
        VersionInfo b;
        std::int32_t order;
    } cases[] = {
        {V(2, 0, -1), V(2, 0, 5), 1},
        {V(-1, 0, 0), V(0, 0, 0), -1},
        {V(1, 2, 3, 4, VersionStage::Beta), V(1, 2, 3, -1, VersionStage::Beta), -1},
        {V(1, 2, 3, 9, VersionStage::Beta), V(1, 2, 3, 4, VersionStage::Beta), 1},
        {V(1, 2, 3, 1, VersionStage::Alpha), V(1, 2, 3, 1, VersionStage::Beta), -1},
        {V(1, 2, 3, 1, VersionStage::None), V(1, 2, 3, 1, VersionStage::Release), 1},
        {V(1, 3, 0), V(1, 2, 9), 1},
        {V(1, 2, 3, 1, VersionStage::Beta), V(1, 2, 3, 1, VersionStage::Beta), 0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.a.CompareTo(&c.b), c.order) << c.a.ToText() << " against " << c.b.ToText();
        EXPECT_EQ(c.b.CompareTo(&c.a), -c.order) << c.b.ToText() << " against " << c.a.ToText();
        EXPECT_EQ(c.a < c.b, c.order < 0);
        EXPECT_EQ(c.a > c.b, c.order > 0);
    }
    const VersionInfo v = V(1, 0, 0);
    EXPECT_EQ(v.CompareTo(nullptr), 1);
    EXPECT_TRUE(ZuvEvovado::VersionLess(nullptr, &v));
    EXPECT_FALSE(ZuvEvovado::VersionLess(nullptr, nullptr));
    EXPECT_FALSE(ZuvEvovado::VersionGreater(nullptr, &v));
}

TEST(VersionInfo, TheHashIsTheSevensRecurrence)
{
    EXPECT_EQ(V(0, 0, 0, 0, VersionStage::Development).GetHashCode(), 218491);
    std::mt19937 random(45226);
    std::uniform_int_distribution<std::int32_t> number(-1, 2000000);
    for (int round = 0; round < 500; ++round)
    {
        const std::int32_t ma = number(random), mi = number(random), pa = number(random), bu = number(random);
        const auto stage = static_cast<VersionStage>(number(random) % 6 - 1);
        const VersionInfo v = V(ma < 0 ? 0 : ma, mi < 0 ? 0 : mi, pa < 0 ? 0 : pa, bu, stage);
        const std::int64_t expected = 218491 + 2401ll * v.major + 343ll * v.minor + 49ll * v.patch +
                                      7ll * v.build + static_cast<std::int32_t>(v.stage);
        ASSERT_EQ(v.GetHashCode(),
                  static_cast<std::int32_t>(static_cast<std::uint32_t>(expected & 0xFFFFFFFFll)));
    }
}

TEST(VersionInfo, FormatPatternsAndTheCoreVersion)
{
    const VersionInfo v = V(1, 2, 3, 4, VersionStage::Beta, "meta");
    const struct
    {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"M.m.p", "1.2.3"}, {"\\M.m", "M.2"}, {"Tt", "Betab"}, {"b D d", "4 meta 2027-01-03"},
        {"\\\\p", "\\3"},   {"x\\", "x"},     {"", ""},        {"(M)", "(1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(v.FormatVersion(c.pattern), c.text) << c.pattern;
    EXPECT_EQ(V(1, 2, 3).FormatVersion("T t"), "-1 -");
    EXPECT_EQ(VersionInfo().FormatVersion("DdM"), "-1");

    const VersionInfo core = v.CoreVersion();
    EXPECT_EQ(core.FormatVersion("M.m.p b"), "1.2.3 -1");
    EXPECT_EQ(core.stage, VersionStage::None);
    ASSERT_TRUE(core.metadata.has_value());
    EXPECT_TRUE(core.metadata->empty());
    ASSERT_TRUE(core.date.has_value());
    EXPECT_EQ(core.date->size(), 19u) << "the current date and time, " << *core.date;
    EXPECT_TRUE(VersionInfo(1, 2, 3, 0, VersionStage::Alpha, std::nullopt, std::nullopt).date.has_value());
}
} // namespace
} // namespace zuvevovadotests
