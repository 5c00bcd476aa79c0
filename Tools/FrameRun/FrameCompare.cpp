/*
 * Runs the compare mode from arguments to exit status without starting a graphics device.
 * RunFrameCompare parses the arguments into a CompareOptions, loads both files, checks that their
 * sizes agree, and then has CompareFrameImages reduce the pixels to one maximum and one count. The
 * verdict is drawn from those two numbers alone, by one of two rules depending on whether
 * --outliers was given. Result lines go to standard output and causes of failure to standard
 * error.
 */
#include "Tools/FrameRun/FrameCompare.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PlatformDependent/Linux/QuartzCore/FrameSink.h"
#include "Runtime/Utilities/UnknownOption.h"

namespace
{
constexpr int kExitMatch = 0;
constexpr int kExitDiffer = 1;
constexpr int kExitUsage = 64;

struct CompareOptions
{
    std::string files[2];
    int fileCount = 0;
    int tolerance = kFrameCompareDefaultTolerance;
    // Kept apart from the fraction because 0 is a valid fraction: --outliers 0 still selects the
    // outlier rule and prints its count line.
    bool outliers = false;
    double outlierFraction = 0.0;
    // Empty means the arguments are usable; the first message set here ends the parsing loop.
    std::string error;
};

const char* const kCompareOptionNames[] = {"--compare", "--tolerance", "--outliers"};

// A whole number 0..255 written in decimal digits only.
bool ParseTolerance(const char* text, int& out)
{
    // strtol would skip leading spaces and accept a sign, so " 5" and "+5" are turned away here,
    // as is an empty text.
    if (text[0] < '0' || text[0] > '9')
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale value would
    // reject a good number.
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (*end != '\0' || errno != 0 || value < 0 || value > 255)
        return false;
    out = int(value);
    return true;
}

// A finite number from 0 to 1.
bool ParseFraction(const char* text, double& out)
{
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    // The range test is written as a negated "inside" so that NaN, for which both comparisons are
    // false, is rejected too.
    if (end == text || *end != '\0' || errno != 0 || !(value >= 0.0 && value <= 1.0))
        return false;
    out = value;
    return true;
}

CompareOptions ParseCompareOptions(int argc, char** argv)
{
    CompareOptions options;
    for (int i = 1; i < argc && options.error.empty(); ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc && !LooksLikeOption(argv[i + 1]);
        if (arg == "--compare" && options.fileCount != 0)
            options.error = "--compare is given once";
        else if (arg == "--compare")
        {
            // Stops at the next option, so "--compare a.png --tolerance 4" leaves fileCount at 1
            // and is reported. The check above refuses a second --compare once files are stored,
            // which keeps the index within files[2].
            for (int k = 0; k < 2 && i + 1 < argc && !LooksLikeOption(argv[i + 1]); ++k)
                options.files[options.fileCount++] = argv[++i];
            if (options.fileCount != 2)
                options.error = "--compare needs two PNG files A and B";
        }
        else if (arg == "--tolerance")
        {
            if (!hasValue)
                options.error = "--tolerance needs a whole number from 0 to 255";
            else if (!ParseTolerance(argv[++i], options.tolerance))
                options.error =
                    std::string("--tolerance takes a whole number from 0 to 255, not '") + argv[i] + "'";
        }
        else if (arg == "--outliers")
        {
            options.outliers = true;
            if (!hasValue)
                options.error = "--outliers needs a fraction from 0 to 1";
            else if (!ParseFraction(argv[++i], options.outlierFraction))
                options.error = std::string("--outliers takes a fraction from 0 to 1, not '") + argv[i] + "'";
        }
        else if (arg.rfind("--", 0) == 0)
        {
            // The 3 is the length of kCompareOptionNames and has to change with it.
            const std::string_view nearest = NearestOption(arg, kCompareOptionNames, 3);
            options.error = nearest.empty()
                                ? "--compare takes only --tolerance N and --outliers F, not '" + arg + "'"
                                : UnknownOptionMessage(arg, kCompareOptionNames);
        }
        else
            options.error = "unknown argument '" + arg + "'";
    }
    return options;
}

// Reads one frame; false with the cause on standard error.
bool ReadFrame(const std::string& path, FrameImage& image)
{
    struct stat info;
    // Checked before decoding so that a missing file is reported with the system's reason, apart
    // from a file that is not a PNG.
    if (stat(path.c_str(), &info) != 0)
    {
        std::fprintf(stderr, "frame-run: '%s' cannot be opened: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    if (!ReadFramePNG(path.c_str(), image))
    {
        std::fprintf(stderr, "frame-run: '%s' is not a readable PNG file\n", path.c_str());
        return false;
    }
    return true;
}

// The pixels the outlier rule lets differ: the fraction of the pixel count, rounded down (a hair of
// slack so that 0.005 x 2000 counts as 10, not 9.999...).
uint64_t AllowedOutliers(double fraction, uint64_t pixels)
{
    return uint64_t(std::floor(fraction * double(pixels) + 1e-9));
}
} // namespace

FrameComparison CompareFrameImages(const FrameImage& a, const FrameImage& b, int tolerance)
{
    FrameComparison result;
    result.width = a.width;
    result.height = a.height;
    const size_t pixels = size_t(a.width) * size_t(a.height);
    // Images of unequal size return with maxDifference and pixelsAbove still 0, just as equal
    // images would, so the caller has to compare sizes first. The length checks keep the loop's
    // reads inside both buffers.
    if (a.width != b.width || a.height != b.height || a.pixels.size() < pixels * 4 ||
        b.pixels.size() < pixels * 4)
        return result;
    const uint8_t* pa = a.pixels.data();
    const uint8_t* pb = b.pixels.data();
    for (size_t p = 0; p < pixels; ++p)
    {
        int largest = 0;
        for (size_t c = 0; c < 4; ++c)
        {
            const int d = std::abs(int(pa[p * 4 + c]) - int(pb[p * 4 + c]));
            largest = d > largest ? d : largest;
        }
        // A pixel counts once however many channels differ. With (10, 20, 30, 255) against (13,
        // 20, 25, 255) the differences are 3, 0, 5, 0, so largest is 5: above a tolerance of 4,
        // but not of 5.
        if (largest > tolerance)
            ++result.pixelsAbove;
        if (largest > result.maxDifference)
            result.maxDifference = largest;
    }
    return result;
}

bool IsFrameCompareRun(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--compare") == 0)
            return true;
    return false;
}

int RunFrameCompare(int argc, char** argv, const char* usage)
{
    // Relies on IsFrameCompareRun having found --compare: parsing reports no error when it is
    // absent, and both paths would be empty.
    const CompareOptions options = ParseCompareOptions(argc, argv);
    if (!options.error.empty())
    {
        std::fprintf(stderr, "frame-run: %s\n%s", options.error.c_str(), usage);
        return kExitUsage;
    }
    FrameImage images[2];
    for (int i = 0; i < 2; ++i)
        if (!ReadFrame(options.files[i], images[i]))
            return kExitDiffer;
    if (images[0].width != images[1].width || images[0].height != images[1].height)
    {
        std::fprintf(stderr, "frame-run: the frames have two sizes: '%s' is %d x %d, '%s' is %d x %d\n",
                     options.files[0].c_str(), images[0].width, images[0].height, options.files[1].c_str(),
                     images[1].width, images[1].height);
        return kExitDiffer;
    }
    const FrameComparison result = CompareFrameImages(images[0], images[1], options.tolerance);
    std::printf("frame-run: max difference %d over %d x %d\n", result.maxDifference, result.width,
                result.height);
    if (!options.outliers)
    {
        if (result.maxDifference <= options.tolerance)
            return kExitMatch;
        std::fprintf(stderr, "frame-run: the frames differ by more than %d\n", options.tolerance);
        return kExitDiffer;
    }
    const uint64_t allowed =
        AllowedOutliers(options.outlierFraction, uint64_t(result.width) * uint64_t(result.height));
    std::printf("frame-run: %llu pixels above %d, at most %llu allowed\n",
                static_cast<unsigned long long>(result.pixelsAbove), options.tolerance,
                static_cast<unsigned long long>(allowed));
    // This cap holds whatever the tolerance: with --tolerance 100 --outliers 0.005, a difference
    // of 60 fails here although pixelsAbove is 0.
    if (result.maxDifference > kFrameCompareOutlierLimit)
    {
        std::fprintf(stderr, "frame-run: a pixel differs by more than %d\n", kFrameCompareOutlierLimit);
        return kExitDiffer;
    }
    // For 128 x 128 frames and a fraction of 0.005 the product is 81.92, so 81 pixels above the
    // tolerance pass and 82 fail.
    if (result.pixelsAbove > allowed)
    {
        std::fprintf(stderr, "frame-run: more pixels differ by more than %d than the fraction allows\n",
                     options.tolerance);
        return kExitDiffer;
    }
    return kExitMatch;
}
