/*
 * Turns the text of a folder listing into a map from file name to size. listedFileSizes cuts off
 * one line at a time, regularFileOf splits it into words, looks for the date and reads the size
 * just before it and the name just after it. A line that fails a check yields nothing and the
 * lines after it are still read.
 */
#include "listed_sizes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <vector>

#include "text_case.h"

namespace updater {

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// Both bounds are inclusive. The callers here ask for at least one digit, so empty text never
// passes.
bool allDigits(std::string_view text, std::size_t least, std::size_t most)
{
    if (text.size() < least || text.size() > most)
        return false;
    for (const char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

bool isMonth(std::string_view word)
{
    static constexpr std::array<std::string_view, 12> kMonths{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (word.size() != 3)
        return false;
    const std::string upper = toUpper(word);
    return std::find(kMonths.begin(), kMonths.end(), upper) != kMonths.end();
}

// "12:00" or a year.
bool isTimeOrYear(std::string_view word)
{
    if (allDigits(word, 4, 4))
        return true;
    // Only the shape is checked: "9:05" passes, "12:5" does not, and "99:99" would.
    const std::size_t colon = word.find(':');
    return colon != std::string_view::npos && allDigits(word.substr(0, colon), 1, 2) &&
           allDigits(word.substr(colon + 1), 2, 2);
}

struct Word {
    std::string_view text;
    // Lets the name be cut from the line itself, since the split into words loses how many blanks
    // stood between them.
    std::size_t end;  // where it ends in the line
};

std::vector<Word> wordsOf(std::string_view line)
{
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        // Blanks at the end of a line leave start at the line's end; without this test they would
        // add an empty word.
        if (i > start)
            words.push_back({line.substr(start, i - start), i});
    }
    return words;
}

struct Listed {
    std::string name;
    std::int64_t size;
};

std::optional<Listed> regularFileOf(std::string_view line)
{
    if (line.empty() || line.front() != '-')
        return std::nullopt;
    const std::vector<Word> words = wordsOf(line);
    // permissions, links, [owner, [group,]] size, month, day, time or year,
    // name
    for (std::size_t month = 3; month <= 5 && month + 3 < words.size(); ++month) {
        // In "-rw-r--r-- 1 owner group 4239 Jun 01 12:00 name" the month is word 5, and without
        // the group word 4. Day and time are tested with it, so that a group called "may" is not
        // taken for the month.
        if (!isMonth(words[month].text) || !allDigits(words[month + 1].text, 1, 2) ||
            !isTimeOrYear(words[month + 2].text))
            continue;
        const std::string_view sizeText = words[month - 1].text;
        std::int64_t size = 0;
        // A number too large for 64 bits comes back as an error, and "42x" stops before the end of
        // the word; both drop the line.
        const auto [end, error] = std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size);
        // 0 is what servers that do not know a size list; no archive is empty.
        if (error != std::errc() || end != sizeText.data() + sizeText.size() || size <= 0)
            return std::nullopt;
        // The name is the rest of the line after one run of blanks: it may
        // hold blanks of its own.
        std::size_t start = words[month + 2].end;
        while (start < line.size() && isBlank(line[start]))
            ++start;
        const std::string_view name = line.substr(start);
        if (name.empty() || name.find('/') != std::string_view::npos)
            return std::nullopt;
        return Listed{std::string(name), size};
    }
    return std::nullopt;
}

}  // namespace

std::map<std::string, std::int64_t> listedFileSizes(std::string_view listing)
{
    std::map<std::string, std::int64_t> sizes;
    while (!listing.empty()) {
        const std::size_t newline = listing.find('\n');
        std::string_view line = listing.substr(0, newline);
        // A last line without a newline is taken whole, and the empty view then ends the loop.
        listing = newline == std::string_view::npos ? std::string_view{} : listing.substr(newline + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // A name listed twice counts with its larger size.
        if (const std::optional<Listed> file = regularFileOf(line)) {
            // emplace leaves an existing entry alone: 100 followed by 80 stays 100, while 80
            // followed by 100 is raised below.
            const auto [where, added] = sizes.emplace(file->name, file->size);
            if (!added && where->second < file->size)
                where->second = file->size;
        }
    }
    return sizes;
}

}  // namespace updater
