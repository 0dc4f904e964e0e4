/*
 * Picks a proxy from a map of environment variables. environmentProxy first reads the exclusion
 * list and lets excludedByNoProxy match the host against it; only a host that is not excluded goes
 * on to the scheme's own variable and then all_proxy. These lookups go through variable, which
 * trims blanks and treats a blank value as unset.
 */
#include "system_proxy.h"

#include <algorithm>

namespace updater {

namespace {

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 sequences pass through
// intact.
std::string lowered(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

std::string uppered(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
    return result;
}

std::string_view trimmedBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The variable in small letters, else in capitals; nothing when neither is
// set to a text.
std::optional<std::pair<std::string, std::string>> variable(const std::map<std::string, std::string>& environment,
                                                            const std::string& name)
{
    // A blank https_proxy does not hide a filled HTTPS_PROXY: the loop goes on to the capitals.
    for (const std::string& spelling : {name, uppered(name)}) {
        const auto found = environment.find(spelling);
        if (found != environment.end() && !trimmedBlanks(found->second).empty())
            return std::pair(spelling, std::string(trimmedBlanks(found->second)));
    }
    return std::nullopt;
}

}  // namespace

bool excludedByNoProxy(std::string_view list, std::string_view host)
{
    std::string name = lowered(host);
    // Brackets come off here and off the entries below, so "[::1]" and "::1" compare equal.
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    std::size_t start = 0;
    while (start <= list.size()) {
        // Without a further comma this is list.size(), so start then passes the end and the loop
        // stops after the last entry.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        std::string entry = lowered(trimmedBlanks(list.substr(start, comma - start)));
        start = comma + 1;
        if (entry == "*")
            return true;
        if (entry.size() > 2 && entry.front() == '[' && entry.back() == ']')
            entry = entry.substr(1, entry.size() - 2);
        while (!entry.empty() && entry.front() == '.')
            entry.erase(entry.begin());
        if (entry.empty())
            continue;
        if (name == entry)
            return true;
        // For "ftp.firma.pl" and entry "firma.pl" the tail matches and the character at 12 - 8 - 1
        // = 3 is a dot; "xfirma.pl" has an "x" there and is not excluded.
        if (name.size() > entry.size() && name.compare(name.size() - entry.size(), entry.size(), entry) == 0 &&
            name[name.size() - entry.size() - 1] == '.')
            return true;
    }
    return false;
}

std::optional<SystemProxy> environmentProxy(std::string_view scheme, std::string_view host,
                                            const std::map<std::string, std::string>& environment)
{
    if (const auto exclusions = variable(environment, "no_proxy"); exclusions && excludedByNoProxy(exclusions->second, host))
        return std::nullopt;
    for (const std::string& name : {std::string(scheme) + "_proxy", std::string("all_proxy")}) {
        if (const auto found = variable(environment, name))
            return SystemProxy{found->second, found->first};
    }
    return std::nullopt;
}

}  // namespace updater
