#pragma once
// frame-run's compare mode: two PNG frames of one size compared channel by channel, with no graphics
// device. A run prints "frame-run: max difference N over W x H" (N the largest difference of any
// channel, alpha included) and passes when no channel differs by more than the tolerance (default 2).
// With --outliers F it also prints "frame-run: P pixels above N, at most Q allowed" and passes when
// at most the fraction F of the pixels (Q = F x W x H, rounded down) differ by more than the tolerance
// and none by more than kFrameCompareOutlierLimit. The rules the frame tests use: flat frames
// --tolerance 2, lit frames --tolerance 4, distance-field text --tolerance 4 --outliers 0.005.
//
// Exit status: 0 the frames match under the rule; 1 they do not, or a file is missing or not a
// readable PNG, or the sizes differ; 64 bad usage (a tolerance outside 0..255, a fraction outside
// 0..1, a missing file name, an option the mode does not take). Every failure names its cause on
// standard error.

#include <cstdint>
#include <string>

struct FrameImage;

inline constexpr int kFrameCompareDefaultTolerance = 2;
// With --outliers, no pixel may differ by more than this however few they are.
inline constexpr int kFrameCompareOutlierLimit = 48;

struct FrameComparison
{
    int width = 0;
    int height = 0;
    // The largest difference of any channel of any pixel.
    int maxDifference = 0;
    // Pixels with a channel that differs by more than the tolerance.
    uint64_t pixelsAbove = 0;
};

// Compares two images of one size (the caller checks the sizes). Pixels count as above when a
// channel differs by more than tolerance.
FrameComparison CompareFrameImages(const FrameImage& a, const FrameImage& b, int tolerance);

// Whether the arguments ask for the compare mode (one of them is "--compare").
bool IsFrameCompareRun(int argc, char** argv);
// The compare mode's whole run: parses the arguments, reads both files, prints the result lines and
// returns the exit status. Usage text for bad usage is `usage`.
int RunFrameCompare(int argc, char** argv, const char* usage);
