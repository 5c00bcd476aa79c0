// The sample data of `make run` (Tools/PlayerDataBuilder/samples/first-scene.json) built by the data
// builder and run by the player: its gem sprite (a tight mesh) names an atlas tag nobody has
// registered, so the log shows the engine asking for the atlas, the sample script answering with the
// atlas it holds, and the sprite bound to the atlas page, in that order, and the run ends cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Player/Tests/PlayerTestData.h"
#include "Tests/ChildProcess.h"
#include "Tests/TemporaryDirectory.h"

namespace
{
constexpr int kPlayerDeadlineSeconds = 180;

TEST(PlayerSampleAtlas, TheSampleSpriteIsBoundToTheAtlasTheSampleScriptRegisters)
{
    TemporaryDirectory folder("player-sample-atlas");
    ASSERT_FALSE(folder.Path().empty());
    const ChildProcessResult built = RunChildProcess(
        PLAYER_DATA_BUILDER_PATH, {SAMPLE_ATLAS_DESCRIPTION, folder.Path()}, kPlayerDataBuilderDeadlineSeconds);
    ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
    const ChildProcessResult run = RunChildProcess(
        VANTOREL_PATH,
        {"--data-dir", folder.Path() + "/Data", "-batchmode", "--frames", "60", "--wait-for-first-scene"},
        kPlayerDeadlineSeconds);
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_FALSE(run.timedOut) << run.out;
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("vantorel: shut down cleanly\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Exception"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("wasn't listened to"), std::string::npos) << run.out;

    const std::vector<std::string> ordered = {
        "AtlasLoader listens for atlas requests\n",    "AtlasLoader has sprite 'gem' drawing from 'gem'\n",
        "AtlasLoader heard atlas 'gems' requested\n",  "AtlasLoader registers atlas 'gems' for 'gems'\n",
        "AtlasLoader heard atlas 'gems' registered\n", "AtlasLoader sprite 'gem' bound to 'gem-atlas' at (",
    };
    ASSERT_TRUE(InOrder(run.out, ordered));
    // Bound once, packed onto the page: the tight rectangle moved to the page's right half.
    const size_t bound = run.out.find("AtlasLoader sprite 'gem' bound to 'gem-atlas' at (");
    const std::string rest = run.out.substr(bound);
    EXPECT_NE(rest.find("), packed yes\n"), std::string::npos) << rest;
    EXPECT_EQ(run.out.find("AtlasLoader heard atlas 'gems' requested\n", bound), std::string::npos)
        << "the answered tag is not asked for again";
}
} // namespace
