/*
 * Judges from a probe's answer whether a write would leave the floor free, and words the Polish
 * messages for a file refused beforehand and for a disk that fills during unpacking, with sizeText
 * giving the sizes in both.
 */
#include "free_space.h"

namespace updater {

SpaceForWrite spaceForWrite(const FreeSpaceProbe& probe, const std::string& folder, std::uint64_t bytes,
                            std::uint64_t floor)
{
    const std::optional<std::uint64_t> free = probe ? probe(folder) : std::nullopt;
    if (!free)
        return {};
    // The first test keeps the unsigned subtraction from wrapping. Exactly the floor is enough:
    // 100 free, 40 to write and a floor of 60 give true.
    return {bytes <= *free && *free - bytes >= floor, *free};
}

std::string sizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t mebibyte = 1024 * 1024;
    if (bytes < mebibyte)
        return std::to_string(bytes) + " B";
    std::uint64_t whole = bytes / mebibyte;
    // Half a mebibyte is added to round to the nearest tenth: 1572864 B leaves 524288, which gives
    // 5, so "1,5 MiB".
    std::uint64_t tenth = ((bytes % mebibyte) * 10 + mebibyte / 2) / mebibyte;
    // A remainder close to a whole mebibyte rounds to ten tenths; the carry makes 2097151 B read
    // "2,0", not "1,10".
    if (tenth == 10) {
        ++whole;
        tenth = 0;
    }
    return std::to_string(whole) + "," + std::to_string(tenth) + " MiB (" + std::to_string(bytes) + " B)";
}

std::string tooLittleSpaceText(const std::string& name, std::uint64_t needed, std::uint64_t free,
                               std::uint64_t floor)
{
    return "Brak miejsca na dysku: plik " + name + " po rozpakowaniu zająłby " + sizeText(needed) +
           ", a wolne jest " + sizeText(free) + "; musi zostać co najmniej " + sizeText(floor) + " wolnego miejsca";
}

std::string diskFullText(const std::string& name, std::uint64_t written, std::uint64_t total, SystemError error)
{
    return "Brak miejsca na dysku podczas rozpakowywania pliku " + name + ": zapisano " + sizeText(written) + " z " +
           sizeText(total) + ", częściowy plik usunięto (" + systemErrorText(error) + ")";
}

}  // namespace updater
