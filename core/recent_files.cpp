#include "core/recent_files.h"

#include "core/file_io.h"
#include "core/text.h"

namespace kw {

void enterRecent(RecentList& list, const std::string& rawPath) {
    // Remembered as absolute paths, so that they name the same files when the
    // program starts from another folder; symbolic links stay as given.
    const std::string path = absolutePath(trimSpaces(rawPath));
    for (auto& slot : list)
        slot = File_Exists(slot) ? absolutePath(slot) : std::string();
    if (path.empty())
        return;
    const RecentList old = list;
    if (sameFilePath(path, old[2]))
        list = {path, old[0], old[1], old[3]};
    else if (sameFilePath(path, old[1]))
        list = {path, old[0], old[2], old[3]};
    else if (!sameFilePath(path, old[0]))
        list = {path, old[0], old[1], old[2]};
}

std::string recentPath(const RecentList& list, int n) {
    if (n < 1 || n > int(list.size()))
        return {};
    return list[size_t(n - 1)];
}

} // namespace kw
