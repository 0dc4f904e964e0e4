#include "name_clash.h"

#include <map>
#include <set>

#include "text_case.h"

namespace updater {
namespace {

// Which names are taken in one name space (the updater's upper-cased names,
// or the output paths below qv_1), and by what: a file takes its name alone,
// while any number of files may share a folder.
class NameSpace {
public:
    // Takes `key` for a file; returns who already holds it, or "" when free.
    std::string takeForFile(const std::string& key, const std::string& claimant)
    {
        auto [slot, inserted] = claims_.try_emplace(key, Claim{claimant, true});
        if (inserted)
            return "";
        return slot->second.holder;
    }

    // Takes `key` as a folder; returns the file that holds it, or "".
    std::string takeForFolder(const std::string& key, const std::string& claimant)
    {
        auto [slot, inserted] = claims_.try_emplace(key, Claim{claimant, false});
        if (inserted || !slot->second.isFile)
            return "";
        return slot->second.holder;
    }

private:
    struct Claim {
        std::string holder;
        bool isFile = false;
    };
    std::map<std::string, Claim> claims_;
};

// The folders a path lies in, each joined from the start: "A", "A<sep>B".
std::vector<std::string> folderPrefixes(const std::string& joined, char separator)
{
    std::vector<std::string> prefixes;
    for (std::size_t at = joined.find(separator); at != std::string::npos;
         at = joined.find(separator, at + 1))
        prefixes.push_back(joined.substr(0, at));
    return prefixes;
}

}  // namespace

std::vector<std::string> nameClashes(const std::vector<RelativePath>& paths)
{
    std::vector<std::string> clashes;
    NameSpace updaterNames;
    NameSpace outputPaths;
    outputPaths.takeForFile(std::string(kManifestFileName), "the manifest");

    // Files first, so a folder that clashes with a file is reported whichever
    // of the two comes first in `paths`.
    for (const auto& path : paths) {
        const std::string who = printableName(path);
        const std::string upper = toUpper(manifestName(path));
        const std::string archive = archivePath(path);
        const std::string sameName = updaterNames.takeForFile(upper, who);
        const std::string sameArchive = outputPaths.takeForFile(archive, "the archive of " + who);
        if (!sameName.empty())
            clashes.push_back(sameName + " and " + who +
                              " are one name to the updater, which upper-cases names (" + upper + ")");
        else if (!sameArchive.empty())
            clashes.push_back(sameArchive + " and the archive of " + who + " would both be " + releasePath(archive));
    }
    std::set<std::string> reportedFolders;
    for (const auto& path : paths) {
        const std::string who = printableName(path);
        for (const auto& folder : folderPrefixes(toUpper(manifestName(path)), '\\')) {
            const std::string holder = updaterNames.takeForFolder(folder, who);
            if (!holder.empty() && reportedFolders.insert(folder).second)
                clashes.push_back(holder + " is a file, but the updater would also read it as the folder " +
                                  folder + " of " + who);
        }
        for (const auto& folder : folderPrefixes(archivePath(path), '/')) {
            const std::string holder = outputPaths.takeForFolder(folder, who);
            if (!holder.empty() && reportedFolders.insert(releasePath(folder)).second)
                clashes.push_back("the archive of " + who + " needs " + releasePath(folder) + " as a folder, where " +
                                  holder + " lies");
        }
    }
    return clashes;
}

}  // namespace updater
