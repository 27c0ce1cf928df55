#include "core/recent_files.h"

#include "core/file_io.h"
#include "core/text.h"

namespace kw {

namespace {

std::string menuText(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += '&';
        out += c;
    }
    return out;
}

} // namespace

void enterRecent(RecentList& list, const std::string& rawPath) {
    const std::string path = trimSpaces(rawPath);
    for (auto& slot : list)
        if (!File_Exists(slot))
            slot.clear();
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

void showRecent(const RecentList& list, RecentItems& items, MenuItemState& separator) {
    bool any = false;
    for (size_t i = 0; i < list.size(); ++i) {
        items[i].visible = !list[i].empty();
        items[i].caption = "&" + std::to_string(i + 1) + " " + menuText(list[i]);
        any = any || items[i].visible;
    }
    separator.visible = any;
}

} // namespace kw
