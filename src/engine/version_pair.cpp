#include "version_pair.h"

#include "leading_number.h"

namespace updater {

VersionPair readVersionPair(std::string_view text)
{
    VersionPair pair;
    const auto first = text.find('.');
    if (first == std::string_view::npos)
        return pair;
    pair.major = toInt16(leadingNumberValue(text.substr(0, first)));
    pair.dotsFound = 1;

    const std::string_view rest = text.substr(first + 1);
    const auto second = rest.find('.');
    if (second == std::string_view::npos)
        return pair;
    pair.minor = toInt16(leadingNumberValue(rest.substr(0, second)));
    pair.dotsFound = 2;
    return pair;
}

}  // namespace updater
