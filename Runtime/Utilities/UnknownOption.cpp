/*
 * Suggests a known option for a mistyped one by scoring each candidate with an edit-distance
 * table. UnknownOptionMessage asks NearestOption, which cuts the value off through OptionName,
 * drops the dashes and keeps the best score. An empty view means no suggestion, and the message
 * then ends after the quoted argument.
 */
#include "Runtime/Utilities/UnknownOption.h"

#include <algorithm>
#include <vector>

namespace
{
// The optimal-string-alignment distance: insertions, deletions, substitutions and swaps of
// neighbours, each costing one.
size_t EditDistance(std::string_view a, std::string_view b)
{
    const size_t rows = a.size() + 1;
    const size_t columns = b.size() + 1;
    std::vector<size_t> d(rows * columns);
    auto at = [&](size_t i, size_t j) -> size_t& { return d[i * columns + j]; };
    for (size_t i = 0; i < rows; ++i)
        at(i, 0) = i;
    for (size_t j = 0; j < columns; ++j)
        at(0, j) = j;
    for (size_t i = 1; i < rows; ++i)
    {
        for (size_t j = 1; j < columns; ++j)
        {
            const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            size_t best = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + cost});
            // A swap continues from the cell two back on both axes: "wriet" against "write"
            // matches three letters at cost 0, then the swapped pair adds 1, where two
            // substitutions would cost 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                best = std::min(best, at(i - 2, j - 2) + 1);
            at(i, j) = best;
        }
    }
    return at(rows - 1, columns - 1);
}

// Options longer than this are not compared (a long argument is no slip of a short option).
constexpr size_t kMaxComparedLength = 256;
constexpr size_t kMaxSlip = 2;
} // namespace

std::string_view OptionName(std::string_view argument)
{
    const size_t equals = argument.find('=');
    return equals == std::string_view::npos ? argument : argument.substr(0, equals);
}

std::string_view NearestOption(std::string_view argument, const char* const* known, size_t count)
{
    const std::string_view name = OptionName(argument);
    if (name.size() > kMaxComparedLength)
        return {};
    // The "--" both share is not part of the slip.
    const std::string_view bare = name.substr(std::min<size_t>(2, name.size()));
    std::string_view nearest;
    // Starts one above the limit, so the strict comparison below accepts distances up to kMaxSlip
    // and keeps the earlier option on a tie.
    size_t nearestDistance = kMaxSlip + 1;
    for (size_t i = 0; i < count; ++i)
    {
        const std::string_view option = known[i];
        if (option == name)
            return {};
        if (option.size() > kMaxComparedLength)
            continue;
        const size_t distance = EditDistance(bare, option.substr(std::min<size_t>(2, option.size())));
        // Distance 1 needs at least three letters after the dashes (2 < 3), and distance 2 needs
        // five (4 < 5).
        if (distance < nearestDistance && distance * 2 < std::max(bare.size(), size_t(1)))
        {
            nearest = option;
            nearestDistance = distance;
        }
    }
    // The view points into the caller's `known` strings, so it lives as long as they do.
    return nearest;
}

std::string UnknownOptionMessage(std::string_view argument, const char* const* known, size_t count)
{
    std::string message = "unknown option '" + std::string(argument) + "'";
    const std::string_view nearest = NearestOption(argument, known, count);
    if (!nearest.empty())
        message += " (did you mean '" + std::string(nearest) + "'?)";
    return message;
}

bool LooksLikeOption(const char* value)
{
    return value != nullptr && value[0] == '-' && value[1] == '-';
}
