// The answer to an unknown "--" option: the message, and the suggestion only for a slip.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "Runtime/Utilities/UnknownOption.h"

namespace
{
// Several names are close to each other, such as --frames, --write-frames and --frame-ring, so a
// suggestion that picks a farther neighbour is caught.
const char* const kKnown[] = {"--data-dir",      "--frames",     "--write-frames", "--frame-ring",
                              "--virtual-clock", "--real-clock", "--help"};

struct SuggestionCase
{
    const char* argument;
    const char* message;
};

class UnknownOptionMessages : public ::testing::TestWithParam<SuggestionCase>
{
};

TEST_P(UnknownOptionMessages, SuggestTheNearestKnownOptionOnlyForASlip)
{
    const SuggestionCase& c = GetParam();
    EXPECT_EQ(UnknownOptionMessage(c.argument, kKnown), c.message);
}

// --frame lacks one letter of --frames and gets it suggested, not --frame-ring. In the --data-dri
// row the value after the equals sign is quoted in the message but takes no part in the
// comparison. The last row starts like a known option, yet has far too many extra letters to count
// as a slip.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UnknownOptionMessages,
    ::testing::Values(
        SuggestionCase{"--write-frame", "unknown option '--write-frame' (did you mean '--write-frames'?)"},
        SuggestionCase{"--frame", "unknown option '--frame' (did you mean '--frames'?)"},
        SuggestionCase{"--fraems",
                       "unknown option '--fraems' (did you mean '--frames'?)"}, // a swap is one slip
        SuggestionCase{"--data-dri=/srv", "unknown option '--data-dri=/srv' (did you mean '--data-dir'?)"},
        SuggestionCase{"--bogus", "unknown option '--bogus'"},
        SuggestionCase{"--x", "unknown option '--x'"}, // too short for any slip to be likely
        SuggestionCase{"--", "unknown option '--'"},
        SuggestionCase{"--virtual-clocks-everywhere", "unknown option '--virtual-clocks-everywhere'"}));

TEST(UnknownOption, AKnownNameIsNoSlipOfAnother)
{
    // A name that is itself known yields no suggestion, with or without a value attached.
    EXPECT_TRUE(NearestOption("--frames", kKnown, std::size(kKnown)).empty());
    EXPECT_TRUE(NearestOption("--frames=3", kKnown, std::size(kKnown)).empty());
    EXPECT_EQ(NearestOption("--frame-rings", kKnown, std::size(kKnown)), "--frame-ring");
}

TEST(UnknownOption, LongArgumentsAreNotCompared)
{
    // The message still quotes all 5002 characters; only the suggestion is left out.
    const std::string longArgument = "--" + std::string(5000, 'f');
    EXPECT_EQ(UnknownOptionMessage(longArgument, kKnown), "unknown option '" + longArgument + "'");
}

TEST(UnknownOption, OptionNameAndOptionLikeValues)
{
    EXPECT_EQ(OptionName("--frames=60"), "--frames");
    EXPECT_EQ(OptionName("--frames"), "--frames");
    // Two dashes are required, so a negative number such as -1 is not mistaken for an option. Null
    // is accepted and gives false.
    EXPECT_TRUE(LooksLikeOption("--out"));
    EXPECT_FALSE(LooksLikeOption("-batchmode"));
    EXPECT_FALSE(LooksLikeOption("-1"));
    EXPECT_FALSE(LooksLikeOption("x.png"));
    EXPECT_FALSE(LooksLikeOption(nullptr));
}
} // namespace
