// text-run: starts the engine headless on a data folder, as level-run does (Tools/HeadlessEngine),
// and prints what the text package reads from it: the settings asset's values and the sizes of its
// two line-breaking sets (--settings), and a material's padding without and with extra padding and
// whether it is set up for masking (--padding MATERIAL, a resource path), a font asset's face,
// atlas, glyph, synthesised and kerning counts (--font PATH, a resource path), a sprite asset's
// sprites and sheet (--sprites PATH), a style of the style sheet (--style NAME), the character
// codes a text component makes of a stored text, escapes on (--codes TEXT), and a text measured on
// an interface text in the last font given (--measure TEXT, with --size, --rect and --wrap): its
// pre-pass's character and material counts and its preferred width and height; with --lines the
// text is then laid out by the generation pass in its rectangle (--align, --overflow, --autosize,
// --color and --outline set the component first) and each line record is printed.
//
// Standard output gets one "text-run: ..." line per request, in the order given; the engine's log
// goes to standard error.
//
// Threads: the main thread runs everything.

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "Managed/RazezAraruz.CoreModule/CoreModuleGameObject.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleMaterials.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleRectTransform.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleScenes.h"
#include "Managed/RazezAraruz.CoreModule/CoreModuleTextures.h"
#include "Managed/RazezAraruz.UIModule/UIModule.h"
#include "Managed/TextMesh/Assets/FontAsset.h"
#include "Managed/TextMesh/Assets/Settings.h"
#include "Managed/TextMesh/Assets/SpriteAsset.h"
#include "Managed/TextMesh/Assets/StyleSheet.h"
#include "Managed/TextMesh/Assets/TextMeshAssetNames.h"
#include "Managed/TextMesh/Materials/ShaderUtilities.h"
#include "Managed/TextMesh/TextComponents/SubMesh.h"
#include "Managed/TextMesh/TextComponents/TextBase.h"
#include "Managed/TextMesh/TextComponents/TextInfo.h"
#include "Managed/TextMesh/Utilities/TextMeshTextTools.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Utilities/UnknownOption.h"
#include "ScriptingRuntime/ManagedArray.h"
#include "ScriptingRuntime/ManagedString.h"
#include "Tools/HeadlessEngine/HeadlessEngine.h"
#include "Tools/ScriptedToolSanitizerOptions.h"
#include "Tools/TextRun/TextRunFrame.h"

namespace
{
constexpr int kExitOK = 0;
// A request that fails sets this status but does not stop the run: the requests after it are still
// answered. An engine that does not start, or a missing device for --out, returns it before any
// request is answered.
constexpr int kExitFailed = 1;
// Returned by main before the engine is started, so a command line that is refused never touches
// the data folder.
constexpr int kExitUsage = 64;

// Goes to standard error after the message of a usage error, and to standard output ahead of
// kHelp. A new option has to be added here, in kHelp, in the branches of ReadOptions and in its
// kOptionNames list; nothing ties the four together.
const char kUsage[] =
    "usage: text-run --data DATA_FOLDER [--settings] [--padding MATERIAL]... [--font PATH]\n"
    "                [--sprites PATH] [--style NAME]... [--codes TEXT]...\n"
    "                [--size PT] [--rect WxH] [--wrap] [--lines] [--align V-H] [--overflow MODE]\n"
    "                [--autosize MIN,MAX] [--color R,G,B[,A]] [--outline W,R,G,B]\n"
    "                [--out FILE.png [--gles 2.0|3.0] [--clear R,G,B[,A]]] [--measure TEXT]...\n"
    "       text-run --help\n";

const char kHelp[] = "Starts the engine headless on a data folder and prints what the text package reads.\n"
                     "\n"
                     "Options:\n"
                     "  --data FOLDER      the data folder (required)\n"
                     "  --settings         the settings asset's values and its line-breaking set sizes\n"
                     "  --padding MATERIAL the padding of the material at that resource path, without and\n"
                     "                     with extra padding, and whether it masks\n"
                     "  --font PATH        the font asset at that resource path: its face, point size,\n"
                     "                     atlas, spread, glyph, synthesised and kerning counts\n"
                     "  --sprites PATH     the sprite asset at that resource path: its sprites and sheet\n"
                     "  --style NAME       the style of that name in the style sheet: its two markups\n"
                     "  --codes TEXT       the character codes of TEXT as a stored text (escapes on)\n"
                     "  --measure TEXT     TEXT on an interface text in the last --font: its character and\n"
                     "                     material counts, then its preferred width and height\n"
                     "  --size PT          the measured text's font size (default 36)\n"
                     "  --rect WxH         the measured text's rectangle (default 200x50)\n"
                     "  --wrap             the measured text wraps its words\n"
                     "  --lines            lay the measured text out and print its line records\n"
                     "  --align V-H        its alignment: top|middle|bottom|baseline|midline|capline, then\n"
                     "                     left|center|right|justified|flush|geometry (default top-left)\n"
                     "  --overflow MODE    overflow|ellipsis|masking|truncate|scroll|page|linked\n"
                     "  --autosize MIN,MAX its size searched between MIN and MAX points\n"
                     "  --color R,G,B[,A]  its colour in bytes (default white)\n"
                     "  --outline W,R,G,B  its outline width (0 to 1) and colour in bytes\n"
                     "  --out FILE.png     lay the one measured text out and draw it on OpenGL ES into a\n"
                     "                     PNG of its rectangle's size\n"
                     "  --gles 2.0|3.0     the frame's OpenGL ES version (default 3.0)\n"
                     "  --clear R,G,B[,A]  the frame's clear colour in bytes (default opaque black)\n"
                     "  --help             print this text and exit\n"
                     "\n"
                     "Exit status:\n"
                     "  0   every request was answered\n"
                     "  1   the data folder, the settings asset, a material or a font is missing (named),\n"
                     "      or the --out frame could not be drawn (no OpenGL ES device, named)\n"
                     "  64  bad usage\n";

// What one option asks for.
enum class RequestKind
{
    kSettings,
    kPadding, // of the material at `argument`
    kFont,    // the font asset at `argument`
    kSprites, // the sprite asset at `argument`
    kStyle,   // the style named `argument`
    kCodes,   // the codes of the text `argument`
    kMeasure, // the text `argument` measured in `font`
};

// One entry per printing option, kept in command-line order. Parsing only collects these;
// RunEngine answers them once the whole line has been accepted.
struct Request
{
    RequestKind kind;
    std::string argument; // the resource path, style name or text
    // Copied when --measure is read, so each measured text keeps the font that stood before it:
    // "--font A --measure x --font B --measure y" measures x in A and y in B.
    std::string font;     // kMeasure: the font asset's resource path
};

// How --measure lays its text out.
struct MeasureLayout
{
    // There is one layout for the whole run, and requests are answered after parsing, so the place
    // of these options does not matter: "--measure Hi --size 20" measures Hi at 20 points. If an
    // option is repeated, the later value replaces the earlier one.
    float size = 36.0f;
    float width = 200.0f;
    float height = 50.0f;
    bool wrap = false;
    // A flag of its own, because the values cannot tell: "--size 36" leaves the layout as it was
    // by default, yet must still be refused when there is no --measure. laidOut and framed below
    // serve the same purpose for their groups of options.
    bool given = false; // --size, --rect or --wrap was given
    // The generation pass's settings (--lines and what it reads).
    bool lines = false;
    // The sum of one vertical and one horizontal value from ReadAlignment: 256 for top plus 1 for
    // left.
    std::int32_t alignment = 257; // top left
    std::int32_t overflow = 0;
    bool autoSize = false;
    float autoSizeMin = 0.0f;
    float autoSizeMax = 0.0f;
    // Red, green, blue, alpha. The fourth byte is written only when four numbers are given, so a
    // plain R,G,B is opaque.
    std::uint8_t color[4] = {255, 255, 255, 255};
    bool outline = false;
    float outlineWidth = 0.0f;
    // --outline takes a width and three bytes, so the alpha here stays at 255.
    std::uint8_t outlineColor[4] = {0, 0, 0, 255};
    bool laidOut = false; // one of the pass's settings was given
    // The frame (--out): its file, its device's OpenGL ES version and its clear colour.
    std::string out;
    // Kept as text because it is passed on unchanged as the value of an environment variable.
    std::string gles = "3.0";
    std::uint8_t clear[4] = {0, 0, 0, 255};
    bool framed = false; // --gles or --clear was given
};

struct Options
{
    std::string dataFolder;
    std::vector<Request> requests;
    MeasureLayout layout;
};

// A finite number above 0 filling the whole text.
bool ReadPositive(const std::string& text, float& out)
{
    if (text.empty())
        return false;
    // strtof stops at the first character it cannot use, so comparing `end` with the end of the
    // text refuses trailing characters: "12pt" stops at the p. A number too large for a float,
    // such as "1e99", comes back as infinity and fails the finite test. `out` is written only on
    // success.
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(value) || !(value > 0.0f))
        return false;
    out = value;
    return true;
}

// Comma-separated finite numbers filling the whole text.
bool ReadNumbers(const std::string& text, std::vector<float>& out)
{
    out.clear();
    std::size_t start = 0;
    // The bound is <= so that a trailing comma is noticed: in "1,2," the last pass starts at 4,
    // the text's size, and finds an empty part. Without a trailing comma, `comma` is the size
    // itself and the next start, size + 1, ends the loop. Empty text makes one empty part, so
    // success means at least one number.
    while (start <= text.size())
    {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string part = text.substr(start, comma - start);
        char* end = nullptr;
        const float value = std::strtof(part.c_str(), &end);
        // The empty part needs its own test: strtof would read nothing, leave `end` at the start,
        // which is also the end, and the part would pass as 0. Numbers read before a bad part stay
        // in `out`, so callers look at it only after a true result.
        if (part.empty() || end != part.c_str() + part.size() || !std::isfinite(value))
            return false;
        out.push_back(value);
        start = comma + 1;
    }
    return true;
}

// Bytes 0 to 255 (whole numbers) from `values` starting at `first`.
bool ReadBytes(const std::vector<float>& values, std::size_t first, std::uint8_t* bytes)
{
    // Writes values.size() - first bytes and knows nothing of the size of `bytes`, so callers
    // check the count of numbers first. For --outline, four numbers with `first` at 1 fill bytes 0
    // to 2.
    for (std::size_t k = first; k < values.size(); ++k)
    {
        // The range is tested before the cast, since converting a float that does not fit the
        // integer type is undefined. The comparison with floor refuses fractions such as 12.5.
        // Bytes before a refused one have already been written; the callers turn the refusal into
        // a usage error, so a half-read colour is not used.
        if (values[k] < 0.0f || values[k] > 255.0f || values[k] != std::floor(values[k]))
            return false;
        bytes[k - first] = static_cast<std::uint8_t>(values[k]);
    }
    return true;
}

// "V-H": a vertical and a horizontal part of the alignment.
bool ReadAlignment(const std::string& text, std::int32_t& out)
{
    // The vertical values start at 256 and the horizontal ones end at 32, each a single bit, so
    // adding one of each never mixes them: "middle-right" gives 512 + 4 = 516. No name has a dash
    // in it, which is what lets the first dash be the separator.
    static const std::pair<const char*, std::int32_t> kVertical[] = {{"top", 256},      {"middle", 512},
                                                                     {"bottom", 1024},  {"baseline", 2048},
                                                                     {"midline", 4096}, {"capline", 8192}};
    static const std::pair<const char*, std::int32_t> kHorizontal[] = {
        {"left", 1}, {"center", 2}, {"right", 4}, {"justified", 8}, {"flush", 16}, {"geometry", 32}};
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos)
        return false;
    std::int32_t vertical = 0;
    std::int32_t horizontal = 0;
    // compare covers the whole part before the dash, so "to-left" does not match "top". With the
    // dash first, that part is empty and matches no name. The names differ from one another, so
    // going on after a match cannot replace it.
    for (const auto& [name, value] : kVertical)
        vertical = text.compare(0, dash, name) == 0 ? value : vertical;
    for (const auto& [name, value] : kHorizontal)
        horizontal = text.substr(dash + 1) == name ? value : horizontal;
    // Written even if only one half was recognised ("top-x" gives 256), so the value counts only
    // together with a true result. No table holds a 0, which is why 0 can stand for "not found".
    out = vertical + horizontal;
    return vertical != 0 && horizontal != 0;
}

bool ReadOverflow(const std::string& text, std::int32_t& out)
{
    // The position in this list is the number LayOut stores in the component's overflow mode, so
    // the order matters: "page" gives 5. A name put in the middle would shift all those after it,
    // and the loop's bound of 7 has to follow the length of the list.
    static const char* const kModes[] = {"overflow", "ellipsis", "masking", "truncate",
                                         "scroll",   "page",     "linked"};
    for (std::int32_t k = 0; k < 7; ++k)
        if (text == kModes[k])
        {
            out = k;
            return true;
        }
    return false;
}

// One of the generation pass's settings: its value read into `layout`; "" when it was read.
std::string ReadPassSetting(const std::string& option, const std::string& value, MeasureLayout& layout)
{
    // The caller passes only the five pass options. The first four are tested by name and whatever
    // is left is read as --outline, so a new option needs its own branch above that last one. Each
    // branch that fails returns the message for the usage error.
    std::vector<float> numbers;
    if (option == "--align")
        return ReadAlignment(value, layout.alignment)
                   ? ""
                   : "\"--align\" needs V-H (top, middle, bottom, baseline, midline or capline, then left, "
                     "center, right, justified, flush or geometry), not '" +
                         value + "'";
    if (option == "--overflow")
        return ReadOverflow(value, layout.overflow) ? ""
                                                    : "\"--overflow\" needs overflow, ellipsis, masking, "
                                                      "truncate, scroll, page or linked, not '" +
                                                          value + "'";
    if (option == "--autosize")
    {
        // ReadNumbers has to come first, as it fills `numbers` for the tests after it, and the
        // count is checked before the elements are indexed. MIN equal to MAX is accepted: "20,20"
        // passes, "20,10" does not.
        if (!ReadNumbers(value, numbers) || numbers.size() != 2 || !(numbers[0] > 0.0f) ||
            numbers[1] < numbers[0])
            return "\"--autosize\" needs MIN,MAX with 0 < MIN <= MAX, not '" + value + "'";
        layout.autoSize = true;
        layout.autoSizeMin = numbers[0];
        layout.autoSizeMax = numbers[1];
        return "";
    }
    // The order within the condition matters: the numbers are read, then counted, and only then
    // written, because ReadBytes would run past the four bytes of the colour if given five
    // numbers.
    if (option == "--color")
        return ReadNumbers(value, numbers) && (numbers.size() == 3 || numbers.size() == 4) &&
                       ReadBytes(numbers, 0, layout.color)
                   ? ""
                   : "\"--color\" needs R,G,B or R,G,B,A bytes (0 to 255), not '" + value + "'";
    if (!ReadNumbers(value, numbers) || numbers.size() != 4 || numbers[0] < 0.0f || numbers[0] > 1.0f ||
        !ReadBytes(numbers, 1, layout.outlineColor))
        return "\"--outline\" needs W,R,G,B: a width from 0 to 1 and bytes (0 to 255), not '" + value + "'";
    // Set only after the whole value was accepted. LayOut leaves the component's outline alone
    // unless this is on.
    layout.outline = true;
    layout.outlineWidth = numbers[0];
    return "";
}

// WxH, both positive numbers.
bool ReadRect(const std::string& text, float& width, float& height)
{
    // Splits at the first x: "200x50" gives "200" and "50". A missing side, as in "200x", leaves
    // an empty part that ReadPositive refuses. The width may already be stored when the height is
    // refused, but the caller then ends with a usage error.
    const std::size_t x = text.find('x');
    return x != std::string::npos && ReadPositive(text.substr(0, x), width) &&
           ReadPositive(text.substr(x + 1), height);
}

// Returns "" when the command line is accepted, else the message main prints. Each argument is
// handled in the loop and those that take a value step `i` over it; rules that concern several
// options wait until after the loop, so that options can come in any order, except that --measure
// needs its --font first.
std::string ReadOptions(int argc, char** argv, Options& options, bool& help)
{
    help = false;
    // The last --font path so far. --font refuses an empty path, so an empty string here means
    // that none has been given.
    std::string font;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--help")
        {
            // Stops at once, so nothing after --help is checked and the required --data is not
            // asked for. An error earlier on the line is still reported first, and a --help that
            // follows --codes or --measure is taken as their text.
            help = true;
            return "";
        }
        if (argument == "--settings")
            options.requests.push_back(Request{RequestKind::kSettings, "", ""});
        else if (argument == "--codes")
        {
            // Any text, empty or starting with a dash included.
            if (i + 1 >= argc)
                return "\"--codes\" needs a text";
            options.requests.push_back(Request{RequestKind::kCodes, argv[++i], ""});
        }
        else if (argument == "--measure")
        {
            // As with --codes, any text is accepted, an empty one or one beginning with a dash
            // included; only a missing argument is an error.
            if (i + 1 >= argc)
                return "\"--measure\" needs a text";
            if (font.empty())
                return "\"--measure\" needs a \"--font\" before it";
            options.requests.push_back(Request{RequestKind::kMeasure, argv[++i], font});
        }
        else if (argument == "--wrap")
            options.layout.wrap = options.layout.given = true;
        else if (argument == "--lines")
            options.layout.lines = true;
        else if (argument == "--out" || argument == "--gles" || argument == "--clear")
        {
            // The tests run left to right: the bound is checked before argv[i + 1] is read. A
            // following option is not swallowed as the value, so "--out --lines" reports the
            // missing file instead of writing to one called --lines.
            if (i + 1 >= argc || argv[i + 1][0] == '\0' || LooksLikeOption(argv[i + 1]))
                return "\"" + argument + "\" needs " +
                       (argument == "--out"    ? "a file"
                        : argument == "--gles" ? "2.0 or 3.0"
                                               : "R,G,B[,A]");
            const std::string value = argv[++i];
            std::vector<float> numbers;
            if (argument == "--out")
                options.layout.out = value;
            else if (argument == "--gles")
            {
                if (value != "2.0" && value != "3.0")
                    return "\"--gles\" needs 2.0 or 3.0, not '" + value + "'";
                options.layout.gles = value;
                options.layout.framed = true;
            }
            else
            {
                // The count is checked between reading and writing because layout.clear holds four
                // bytes. With three numbers its alpha is not written.
                if (!ReadNumbers(value, numbers) || (numbers.size() != 3 && numbers.size() != 4) ||
                    !ReadBytes(numbers, 0, options.layout.clear))
                    return "\"--clear\" needs R,G,B or R,G,B,A bytes (0 to 255), not '" + value + "'";
                options.layout.framed = true;
            }
        }
        else if (argument == "--align" || argument == "--overflow" || argument == "--autosize" ||
                 argument == "--color" || argument == "--outline")
        {
            // No test for a following option here: ReadPassSetting checks the value itself, so
            // "--align --lines" is refused with a message quoting '--lines'.
            if (i + 1 >= argc)
                return "\"" + argument + "\" needs a value";
            const std::string problem = ReadPassSetting(argument, argv[++i], options.layout);
            if (!problem.empty())
                return problem;
            options.layout.laidOut = true;
        }
        else if (argument == "--size" || argument == "--rect")
        {
            const bool size = argument == "--size";
            if (i + 1 >= argc)
                return "\"" + argument + "\" needs " + (size ? "a size in points" : "a rectangle WxH");
            const std::string value = argv[++i];
            // Only the reader for the option at hand runs, and it writes straight into the layout.
            // When it fails, the text returned ends the parse, so a partly stored rectangle does
            // not reach a measurement.
            if (size ? !ReadPositive(value, options.layout.size)
                     : !ReadRect(value, options.layout.width, options.layout.height))
                return "\"" + argument + "\" needs " +
                       (size ? "a positive size in points, not '"
                             : "a rectangle WxH of positive numbers, not '") +
                       value + "'";
            options.layout.given = true;
        }
        else if (argument == "--data" || argument == "--padding" || argument == "--font" ||
                 argument == "--sprites" || argument == "--style")
        {
            if (i + 1 >= argc || LooksLikeOption(argv[i + 1]) || argv[i + 1][0] == '\0')
                return "\"" + argument + "\" needs " +
                       (argument == "--data"      ? "a folder"
                        : argument == "--padding" ? "a material path"
                        : argument == "--font"    ? "a font path"
                        : argument == "--sprites" ? "a sprite asset path"
                                                  : "a style name");
            // --data makes no request of its own, so a command line with nothing else but --data
            // is refused at the end of this function.
            if (argument == "--data")
                options.dataFolder = argv[++i];
            else
            {
                // Reads the value without moving `i`; the argv[++i] in the request below takes the
                // same argument and steps over it. Swapping the two statements would make this
                // remember the argument after the font path.
                if (argument == "--font")
                    font = argv[i + 1];
                options.requests.push_back(Request{argument == "--padding"   ? RequestKind::kPadding
                                                   : argument == "--font"    ? RequestKind::kFont
                                                   : argument == "--sprites" ? RequestKind::kSprites
                                                                             : RequestKind::kStyle,
                                                   argv[++i], ""});
            }
        }
        else
        {
            // The names given to UnknownOptionMessage along with the unknown one. The list does
            // not drive the parsing: an option missing here would still work, it would only be
            // unknown to that message.
            static const char* const kOptionNames[] = {
                "--align", "--autosize", "--codes",   "--color",    "--data",    "--font", "--help",
                "--lines", "--measure",  "--outline", "--overflow", "--padding", "--rect", "--settings",
                "--size",  "--sprites",  "--style",   "--wrap",     "--out",     "--gles", "--clear"};
            // A lone "-" or an empty argument is not taken for an option and gets the plain
            // message below.
            if (argument.size() > 1 && argument[0] == '-')
                return UnknownOptionMessage(argument, kOptionNames);
            return "unexpected argument '" + argument + "'";
        }
    }
    if (options.dataFolder.empty())
        return "\"--data\" is required";
    // From here on the whole line has been read, and the checks look for options that would have
    // no effect, so that they are refused instead of being silently ignored.
    bool measures = false;
    for (const Request& request : options.requests)
        measures = measures || request.kind == RequestKind::kMeasure;
    if (options.layout.given && !measures)
        return "\"--size\", \"--rect\" and \"--wrap\" lay out a \"--measure\" text: give one";
    // Both --lines and --out need the generation pass, so either of them gives the pass's settings
    // something to act on.
    const bool layout = options.layout.lines || !options.layout.out.empty();
    if (options.layout.laidOut && !layout)
        return "\"--align\", \"--overflow\", \"--autosize\", \"--color\" and \"--outline\" set the "
               "\"--lines\" or \"--out\" layout: give one";
    if (options.layout.framed && options.layout.out.empty())
        return "\"--gles\" and \"--clear\" set the \"--out\" frame: give it";
    if (layout && !measures)
        return "\"--lines\" and \"--out\" lay out a \"--measure\" text: give one";
    // All measured texts would go to the same file name, so --out takes exactly one: two --measure
    // options give "not 2". The case of none has been caught just above.
    std::size_t measured = 0;
    for (const Request& request : options.requests)
        measured += request.kind == RequestKind::kMeasure ? 1 : 0;
    if (!options.layout.out.empty() && measured != 1)
        return "\"--out\" draws one \"--measure\" text, not " + std::to_string(measured);
    if (options.requests.empty())
        return "nothing to print: give \"--settings\", \"--padding\", \"--font\", \"--sprites\", "
               "\"--style\", \"--codes\" or \"--measure\"";
    return "";
}

// Installed by main as the engine's console hook. It keeps log lines out of standard output, so
// that a script reading the answers finds only those there.
int LogToStandardError(int, const char* format, va_list args)
{
    std::vfprintf(stderr, format, args);
    return 0;
}

// Returns the text by value. The print functions take c_str() of this temporary inside the printf
// call, which is valid because a temporary lives until the end of the full expression; keeping
// that pointer in a variable for later would leave it dangling.
std::string Utf8(scripting::String* text)
{
    return scripting::StringToUtf8(text);
}

const char* OnOff(bool value)
{
    return value ? "on" : "off";
}

bool PrintSettings()
{
    using TextMesh::TMP_Settings;
    // The load comes first: the static getters below are used only once there is a settings asset.
    TMP_Settings* settings = TMP_Settings::LoadFromResources();
    if (settings == nullptr)
    {
        std::fprintf(stderr, "text-run: no settings asset at resource path '%s'\n",
                     TextMesh::kSettingsResourcePath);
        return false;
    }
    // The settings hold the automatic size limits as factors of the default size, and the line
    // shows them in points: with a default of 36, a factor of 0.5 would print as 18.
    const float size = TMP_Settings::get_defaultPointSize();
    std::printf(
        "text-run: settings '%s': point size %g, minimum %g, maximum %g, word wrapping %s, kerning %s, "
        "extra padding %s, fonts '%s', sprites '%s', gradients '%s'\n",
        TextMesh::kSettingsResourcePath, size, size * TMP_Settings::get_autoSizeMinFactor(),
        size * TMP_Settings::get_autoSizeMaxFactor(), OnOff(TMP_Settings::get_defaultWordWrapping()),
        OnOff(TMP_Settings::get_defaultKerning()), OnOff(TMP_Settings::get_defaultExtraPadding()),
        Utf8(TMP_Settings::get_fontResourcePath()).c_str(),
        Utf8(TMP_Settings::get_spriteResourcePath()).c_str(),
        Utf8(TMP_Settings::get_gradientResourcePath()).c_str());
    // "Leading" counts the noBreakAfter set and "following" the noBreakBefore set; keep the
    // pairing if the line is changed.
    TextMesh::TMP_BreakRuleSets* rules = TMP_Settings::get_breakRules();
    std::printf("text-run: line breaking of '%s': %d leading, %d following characters\n",
                TextMesh::kSettingsResourcePath, rules->noBreakAfter->GetCount(),
                rules->noBreakBefore->GetCount());
    return true;
}

bool PrintPadding(const std::string& path)
{
    using RazezAraruz::Material;
    // The untyped load answers null for an object of another class instead of raising.
    auto* material = static_cast<Material*>(RazezAraruz::Resources::Load(
        scripting::StringNew(path.c_str()), RazezAraruz::Resources::TypeOf(Material::ManagedClass())));
    if (!RazezAraruz::Object::IsAlive(material))
    {
        std::fprintf(stderr, "text-run: no material at resource path '%s'\n", path.c_str());
        return false;
    }
    // The two calls differ in the second argument alone, so any difference between the printed
    // numbers comes from the extra padding.
    const float plain = TextMesh::TMP_ShaderUtilities::GetMaterialPadding(material, false, false);
    const float extra = TextMesh::TMP_ShaderUtilities::GetMaterialPadding(material, true, false);
    std::printf("text-run: padding of '%s': %g, with extra padding %g, masking %s\n", path.c_str(), plain,
                extra, OnOff(TextMesh::TMP_ShaderUtilities::IsMaskingEnabled(material)));
    return true;
}

// Used by both --font and --measure. It prints the error itself, so a caller that gets null only
// has to pass the failure on.
TextMesh::TMP_FontAsset* LoadFont(const std::string& path)
{
    using TextMesh::TMP_FontAsset;
    auto* font = static_cast<TMP_FontAsset*>(RazezAraruz::Resources::Load(
        scripting::StringNew(path.c_str()), RazezAraruz::Resources::TypeOf(TMP_FontAsset::ManagedClass())));
    if (!RazezAraruz::Object::IsAlive(font))
    {
        std::fprintf(stderr, "text-run: no font asset at resource path '%s'\n", path.c_str());
        return nullptr;
    }
    return font;
}

// The records the character table adds when the font has none of its own: space, no-break space,
// zero-width space, word joiner, line feed, carriage return and tab.
int SynthesisedCount(TextMesh::TMP_FontAsset* font, TextMesh::TMP_GlyphLookup* lookup)
{
    int count = 0;
    for (std::int32_t code : {32, 160, 8203, 8288, 10, 13, 9})
    {
        // True when the font's own glyph list has the code. A null list or a null entry counts as
        // not having it. The search stops at the first match.
        bool own = false;
        for (std::int32_t i = 0; font->glyphList != nullptr && i < font->glyphList->GetCount() && !own; ++i)
            own = font->glyphList->GetItem(i) != nullptr && font->glyphList->GetItem(i)->id == code;
        // Both conditions are needed: the lookup holds the font's own glyphs as well as the added
        // records. If it has 32, 160 and 10 and the font's list has 32 alone, the count is 2.
        if (!own && lookup->ContainsKey(code))
            ++count;
    }
    return count;
}

bool PrintFont(const std::string& path)
{
    TextMesh::TMP_FontAsset* font = LoadFont(path);
    if (font == nullptr)
        return false;
    // Fetched before anything is counted, because SynthesisedCount compares this table with the
    // font's glyph list and calls it without a null check.
    TextMesh::TMP_GlyphLookup* lookup = font->get_characterLookup();
    TextMesh::TMP_FaceInfo* face = font->get_faceInfo();
    if (lookup == nullptr || face == nullptr)
    {
        std::fprintf(stderr, "text-run: the font asset '%s' has no usable face\n", path.c_str());
        return false;
    }
    // Counts the entries of the font's own list, so the added records are not in this number but
    // in the "synthesised" one next to it. A font without a list or without a kerning table prints
    // 0 for it.
    const int glyphs = font->glyphList != nullptr ? font->glyphList->GetCount() : 0;
    const int kerning = font->get_kerningLookup() != nullptr ? font->get_kerningLookup()->GetCount() : 0;
    std::printf("text-run: font '%s': face '%s', point size %g, atlas %g x %g, spread %g, %d glyphs, "
                "%d synthesised, %d kerning pairs\n",
                path.c_str(), Utf8(face->name).c_str(), face->pointSize, face->atlasWidth, face->atlasHeight,
                face->atlasPadding, glyphs, SynthesisedCount(font, lookup), kerning);
    return true;
}

bool PrintSprites(const std::string& path)
{
    using TextMesh::TMP_SpriteAsset;
    auto* sprites = static_cast<TMP_SpriteAsset*>(RazezAraruz::Resources::Load(
        scripting::StringNew(path.c_str()), RazezAraruz::Resources::TypeOf(TMP_SpriteAsset::ManagedClass())));
    if (!RazezAraruz::Object::IsAlive(sprites))
    {
        std::fprintf(stderr, "text-run: no sprite asset at resource path '%s'\n", path.c_str());
        return false;
    }
    // A sprite asset without records is still answered, with 0 sprites and no names. A missing
    // sheet likewise prints as 0 x 0 and a missing material as an empty name, so none of these
    // makes the request fail.
    const int count = sprites->records != nullptr ? sprites->records->GetCount() : 0;
    RazezAraruz::Texture* sheet = sprites->sheet;
    const bool hasSheet = RazezAraruz::Object::IsAlive(sheet);
    std::string names;
    // The names can be fewer than the printed count, which shows records that cannot be reached.
    // If two records share a name, the name lookup gives one index, so at most one of them is
    // listed.
    for (int i = 0; i < count; ++i)
    {
        TextMesh::TMP_SpriteRecord* record = sprites->records->GetItem(i);
        // A record is listed when both of its lookups find it.
        if (record != nullptr && sprites->IndexOfName(record->name) == i &&
            sprites->IndexOfCodePoint(record->codePoint) == i)
            names += (names.empty() ? "" : " ") + Utf8(record->name);
    }
    std::printf("text-run: sprites '%s': %d sprites on a %d x %d sheet, material '%s': %s\n", path.c_str(),
                count, hasSheet ? sheet->get_width() : 0, hasSheet ? sheet->get_height() : 0,
                RazezAraruz::Object::IsAlive(sprites->material) ? Utf8(sprites->material->get_name()).c_str()
                                                                : "",
                names.c_str());
    return true;
}

bool PrintStyle(const std::string& name)
{
    using TextMesh::TMP_StyleSheet;
    // Checked apart from the lookup below so that the two failures read differently: no style
    // sheet at all, or a sheet that lacks this style.
    if (TMP_StyleSheet::get_current() == nullptr)
    {
        std::fprintf(stderr, "text-run: no style sheet in the settings or at resource path '%s'\n",
                     TextMesh::kStyleSheetResourcePath);
        return false;
    }
    // Styles are looked up by the hash of their name, not by its text, so the hash has to come
    // from the same StringHash the package uses.
    TextMesh::TMP_NamedStyle* style =
        TMP_StyleSheet::Find(TextMesh::TMP_TextTools::StringHash(scripting::StringNew(name.c_str())));
    if (style == nullptr)
    {
        std::fprintf(stderr, "text-run: the style sheet has no style '%s'\n", name.c_str());
        return false;
    }
    std::printf("text-run: style '%s': opens '%s' (%zu codes), closes '%s'\n", name.c_str(),
                Utf8(style->get_openingMarkup()).c_str(), scripting::ArrayLength(style->get_openingCodes()),
                Utf8(style->get_closingMarkup()).c_str());
    return true;
}

// The codes a text component makes of the text as its stored text (input source 0, escapes on).
bool PrintCodes(const std::string& text)
{
    // This component is made on its own, without a game object or a canvas, since only the
    // conversion of the text is wanted. That is why Construct is called by hand here, whereas
    // PrintMeasure gets its component through AddComponent.
    auto* component =
        static_cast<TextMesh::TMP_UIText*>(scripting::ObjectNew(TextMesh::TMP_UIText::ManagedClass()));
    if (component == nullptr)
    {
        std::fprintf(stderr, "text-run: no text component could be made\n");
        return false;
    }
    component->Construct();
    // The escapes flag, the text and the input source are set after Construct, so that these
    // values are the last ones written, and before ConvertInput, which works from them.
    component->m_ParseEscapes = true;
    component->m_Text = scripting::StringNewWithLength(text.data(), text.size());
    component->m_InputSource = static_cast<std::int32_t>(TextMesh::TextInputSource::StoredText);
    component->ConvertInput();
    // The line is built up first and printed in one call. If the text gives no codes, it is just
    // "text-run: codes".
    std::string line = "text-run: codes";
    // Taken after ConvertInput, which fills m_CharCodes. The loop goes by CharacterCodeCount and
    // not by the length of the array.
    const std::int32_t* codes = scripting::ArrayData<std::int32_t>(component->m_CharCodes);
    for (std::int32_t i = 0, n = component->CharacterCodeCount(); i < n; ++i)
        line += " " + std::to_string(codes[i]);
    std::printf("%s\n", line.c_str());
    return true;
}

// The generation pass over the measured text with the layout's settings, then its line records
// (--lines) and its frame (--out); false when the frame failed.
bool LayOut(TextMesh::TMP_UIText* text, const MeasureLayout& layout)
{
    // Called by PrintMeasure after ConvertInput, whose character codes are used again below.
    // Everything the pass reads has to be set before BuildTextGeometry. The rectangle goes to the
    // transform here; the measurement before it used the margin fields alone.
    text->get_rectTransform()->set_sizeDelta(RazezAraruz::Vector2{layout.width, layout.height});
    text->m_Alignment = layout.alignment;
    text->m_OverflowMode = layout.overflow;
    text->m_AutoSize = layout.autoSize;
    if (layout.autoSize)
    {
        // Each bound goes to two fields, the limit itself and the matching end of the search
        // range, so that the search starts out over the whole range from MIN to MAX.
        text->m_MinFontSize = text->m_AutoSizeLower = layout.autoSizeMin;
        text->m_MaxFontSize = text->m_AutoSizeUpper = layout.autoSizeMax;
    }
    // The text colour is set as floats from 0 to 1, so each byte is divided by 255: 255 becomes 1
    // and 51 becomes 0.2. The outline colour below is passed as bytes.
    const std::uint8_t* c = layout.color;
    text->set_color(RazezAraruz::Color{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f});
    if (layout.outline)
    {
        const std::uint8_t* o = layout.outlineColor;
        text->set_outlineWidth(layout.outlineWidth);
        text->set_outlineColor(RazezAraruz::Color32{o[0], o[1], o[2], o[3]});
    }
    // The font's material, padding and special glyphs (the decorations' underline glyph).
    text->ResolveFontAsset();
    text->m_RenderMode = TextMesh::kRenderModeLayoutOnly;
    // The arrays are sized from the codes before the geometry is built into them, and the pass
    // count goes back to 0 so that the pass starts as a first one.
    text->SizeTextArrays(text->m_CharCodes);
    text->m_GenerationPassCount = 0;
    text->BuildTextGeometry();
    // Read after the build, because the line, word and material counts printed below are results
    // of the pass.
    TextMesh::TMP_TextInfo* info = text->m_TextInfo;
    if (layout.lines)
    {
        // Prints the component's own size and not layout.size, since with --autosize the size
        // asked for need not be the one used.
        std::printf("text-run: %d lines, %d words at %g points\n", info->lineCount, info->wordCount,
                    text->m_FontSize);
        // The counts and the arrays are separate things, so the loops below are bounded by both:
        // no record is read past the end of its array even when a count is larger.
        const auto records = static_cast<std::int32_t>(scripting::ArrayLength(info->lineInfo));
        const auto characters = static_cast<std::int32_t>(scripting::ArrayLength(info->characterInfo));
        // Character positions are in the rectangle's own coordinates, whose origin need not be its
        // left edge. With a left edge at -100, a pen start of -95 prints as 5.00.
        const float left = text->get_rectTransform()->get_rect().get_xMin();
        for (std::int32_t n = 0; n < info->lineCount && n < records; ++n)
        {
            const TextMesh::TMP_LineInfo& line = info->Lines()[n];
            // Where the line's visible characters are drawn once aligned, from the box's left edge:
            // the pen's start of the first to the pen's end of the last (a justified line is spread
            // or drawn closer here, so its laid-out width alone does not say whether it fits).
            float from = 0.0f;
            float to = 0.0f;
            bool any = false;
            // The last index is inclusive. A negative first index ends the loop at once, and a
            // line without visible characters prints as drawn 0.00 to 0.00.
            for (std::int32_t k = line.firstCharacterIndex;
                 k <= line.lastCharacterIndex && k >= 0 && k < characters; ++k)
            {
                const TextMesh::TMP_CharacterInfo& c = info->Characters()[k];
                if (!c.isVisible)
                    continue;
                // The first visible character sets both ends outright; starting the minimum from 0
                // would hide a line that begins further right. Two characters with pens from 5 to
                // 12 and 12 to 20 give 5 to 20.
                from = any ? std::min(from, c.origin - left) : c.origin - left;
                to = any ? std::max(to, c.advanceX - left) : c.advanceX - left;
                any = true;
            }
            std::printf(
                "text-run: line %d: characters %d to %d, width %.2f, baseline %.2f, drawn %.2f to %.2f\n", n,
                line.firstCharacterIndex, line.lastCharacterIndex, line.length, line.baseline, from, to);
        }
    }
    if (layout.out.empty())
        return true;
    // Rounded up, so that a fractional rectangle still fits in whole pixels: 200.5 x 50 gives an
    // image of 201 x 50.
    const int width = static_cast<int>(std::ceil(layout.width));
    const int height = static_cast<int>(std::ceil(layout.height));
    // The device is there and its frame is open at this point: RunEngine checks and begins both
    // before the first request when --out is given. A false result travels back through
    // PrintMeasure and becomes exit status 1.
    if (!DrawTextFrame(GetGfxDevice(), *text, width, height, layout.clear, layout.out))
        return false;
    std::printf("text-run: wrote '%s' (%d x %d, %d materials)\n", layout.out.c_str(), width, height,
                info->materialCount);
    return true;
}

// The text on a new interface text in the font: its pre-pass, then its preferred sizes.
bool PrintMeasure(const Request& request, const MeasureLayout& layout)
{
    TextMesh::TMP_FontAsset* font = LoadFont(request.font);
    if (font == nullptr)
        return false;
    // Under a screen-space overlay canvas of scale 1.
    RazezAraruz::GameObject* root = TextMesh::NewObjectWithComponent(
        scripting::StringNew("text-run canvas"), RazezAraruz::RectTransform::ManagedClass());
    auto* canvas = root->AddComponent<RazezAraruz::Canvas>();
    if (canvas != nullptr)
    {
        canvas->set_renderMode(RazezAraruz::RenderMode::ScreenSpaceOverlay);
        canvas->set_scaleFactor(1.0f);
    }
    RazezAraruz::GameObject* object = TextMesh::NewObjectWithComponent(
        scripting::StringNew("text-run measure"), RazezAraruz::RectTransform::ManagedClass());
    // Done before the text component is added, so that the component comes up on an object that is
    // already under the canvas.
    object->get_transform()->SetParent(root->get_transform(), false);
    auto* text = object->AddComponent<TextMesh::TMP_UIText>();
    if (text == nullptr)
    {
        std::fprintf(stderr, "text-run: no text component could be made\n");
        return false;
    }
    // The fields are set directly, and all of them before ConvertInput and the preferred sizes,
    // which work from them. The material is the font's own, to match its atlas.
    text->m_FontAsset = font;
    text->m_SharedMaterial = font->material;
    text->m_FontSize = layout.size;
    text->m_WordWrap = layout.wrap;
    text->m_Kerning = true;
    text->m_Orthographic = true;
    // The rectangle reaches the measurement through these two margins; LayOut sets the transform's
    // size later, and only when a layout is wanted.
    text->m_MarginWidth = layout.width;
    text->m_MarginHeight = layout.height;
    // Unlike PrintCodes, this goes in as text set through the property and leaves the escapes flag
    // alone, so the outcome of --codes for a text need not describe what is measured here.
    text->m_InputSource = static_cast<std::int32_t>(TextMesh::TextInputSource::TextProperty);
    text->m_Text = scripting::StringNewWithLength(request.argument.data(), request.argument.size());
    // The pre-pass: the character and material counts printed next are read from what it leaves
    // behind, so it has to run before them.
    text->ConvertInput();
    const std::int32_t materials = text->m_TextInfo != nullptr ? text->m_TextInfo->materialCount : 0;
    std::printf("text-run: %d characters, %d materials\n", text->m_TotalCharacterCount, materials);
    // Marks both sizes as out of date, so that the getters work them out for the text and settings
    // just stored.
    text->m_PreferredWidthDirty = text->m_PreferredHeightDirty = true;
    const float width = text->get_preferredWidth();
    const float height = text->get_preferredHeight();
    std::printf("text-run: preferred width %.2f, height %.2f at %g points in %g x %g%s\n", width, height,
                layout.size, layout.width, layout.height, layout.wrap ? ", wrapped" : "");
    // Comes after the preferred sizes are printed, because LayOut changes the component's
    // alignment, overflow and automatic sizing. Without --lines or --out there is nothing more to
    // do and the request has succeeded.
    const bool laidOut = layout.lines || !layout.out.empty() ? LayOut(text, layout) : true;
    // Both objects go at once, the child before its parent, so that the next --measure does not
    // find this canvas and text in the scene. By now the lines are printed and the frame is drawn.
    RazezAraruz::Object::DestroyImmediate(object);
    RazezAraruz::Object::DestroyImmediate(root);
    return laidOut;
}

bool Answer(const Request& request, const MeasureLayout& layout)
{
    // There is no default case, which lets a compiler warn when a new RequestKind is not handled
    // here. The return after the switch makes such a request count as failed.
    switch (request.kind)
    {
        case RequestKind::kSettings:
            return PrintSettings();
        case RequestKind::kPadding:
            return PrintPadding(request.argument);
        case RequestKind::kFont:
            return PrintFont(request.argument);
        case RequestKind::kSprites:
            return PrintSprites(request.argument);
        case RequestKind::kStyle:
            return PrintStyle(request.argument);
        case RequestKind::kCodes:
            return PrintCodes(request.argument);
        case RequestKind::kMeasure:
            return PrintMeasure(request, layout);
    }
    return false;
}

// The frame's device: the engine's start-up makes an OpenGL ES device through the factory this
// program links (the version asked for through the driver's override); without --out the factory is
// taken away, so the engine runs on the null device as before.
void ChooseDevice(const MeasureLayout& layout)
{
    // Has to run before the engine starts, since the device is made during start-up and neither
    // setting would affect one that exists.
    if (layout.out.empty())
    {
        SetGlesDeviceFactory(nullptr);
        return;
    }
    // The last argument replaces a value inherited from the environment, so that --gles, or its
    // default of 3.0, decides. Mesa's driver reads this variable; other drivers do not know it.
    setenv("MESA_GLES_VERSION_OVERRIDE", layout.gles.c_str(), 1);
}

// "" when the engine's device is an OpenGL ES one, else why not.
std::string FrameDeviceProblem()
{
    // Asked first, because GetGfxDevice is of use only once a device has been made.
    if (!IsGfxDeviceCreated())
        return "no graphics device was made";
    const GfxDeviceRenderer renderer = GetGfxDevice().GetRenderer();
    // Either OpenGL ES renderer is accepted; the one that started is not compared with the version
    // --gles asked for.
    if (renderer != GfxDeviceRenderer::OpenGLES20 && renderer != GfxDeviceRenderer::OpenGLES3)
        return "no OpenGL ES device could start (EGL gave no surfaceless context)";
    return "";
}

int RunEngine(const Options& options)
{
    // A local, so the engine lives through all the requests and is torn down when this function
    // returns, on the early returns too.
    tools::HeadlessEngine engine;
    const std::string started = engine.Start(options.dataFolder, "text-run", 1);
    if (!started.empty())
    {
        std::fprintf(stderr, "text-run: %s\n", started.c_str());
        return kExitFailed;
    }
    // Checked before any request is answered, so a run that cannot draw its frame prints no
    // partial answers on standard output.
    if (!options.layout.out.empty())
    {
        const std::string problem = FrameDeviceProblem();
        if (!problem.empty())
        {
            std::fprintf(stderr, "text-run: --out needs an OpenGL ES device: %s\n", problem.c_str());
            return kExitFailed;
        }
        // One frame spans the whole request loop, and the drawing in LayOut happens inside it.
        // EndFrame below stands under the same condition, and nothing between the two returns, so
        // they stay paired.
        GetGfxDevice().BeginFrame();
    }
    int status = kExitOK;
    // Goes on after a failure: if the second of three requests fails, the first and third are
    // still printed and the exit status is 1. A later success does not set the status back.
    for (const Request& request : options.requests)
        if (!Answer(request, options.layout))
            status = kExitFailed;
    if (!options.layout.out.empty())
        GetGfxDevice().EndFrame();
    // Pushes the answers out before the engine is torn down on return, so they do not sit in the
    // buffer while that happens.
    std::fflush(stdout);
    return status;
}

int Run(const Options& options)
{
    // The order is fixed: the choice of device only takes effect if it is made before the engine
    // starts.
    ChooseDevice(options.layout);
    return RunEngine(options);
}
} // namespace

int main(int argc, char** argv)
{
    Options options;
    bool help = false;
    const std::string usage = ReadOptions(argc, argv, options, help);
    // Tested before the usage message, and printed to standard output with status 0, since help
    // that was asked for is not an error. A usage error prints to standard error instead.
    if (help)
    {
        std::printf("%s\n%s", kUsage, kHelp);
        return kExitOK;
    }
    if (!usage.empty())
    {
        std::fprintf(stderr, "text-run: %s\n%s", usage.c_str(), kUsage);
        return kExitUsage;
    }
    // Installed before the engine starts and removed only after Run has returned, when the engine
    // is already gone, so that what it logs while starting up and shutting down also goes to
    // standard error.
    SetConsoleHook(&LogToStandardError);
    const int status = Run(options);
    SetConsoleHook(nullptr);
    return status;
}
