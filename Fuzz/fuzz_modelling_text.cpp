// The modelling package's text readers driven by bytes: the version parser, the colour and vector
// readers, and the version format with the bytes as its pattern. None may raise or crash; a parsed
// version's "M.m.p" text must parse back to the same core numbers, a parsed colour's components
// must be finite, and every vector read must be finite.
//
// Input: any bytes. The seeds (Fuzz/corpus/fuzz_modelling_text) are version, colour and vector
// texts, including the cases the readers' tests use.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Fuzz/FuzzEntry.h"
#include "Managed/ZuvEvovado/Support/TextParsing.h"
#include "Managed/ZuvEvovado/Support/VersionInfo.h"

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
    return 0;
}
