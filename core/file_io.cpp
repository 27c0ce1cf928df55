/*
 * Works on path strings byte by byte and turns system error numbers into results and messages; the
 * files themselves are not opened here. Splitting, joining and cleaning are purely lexical, so
 * symbolic links are not resolved, and a relative path consults the working folder only when the
 * caller gives no base. The temporary-name maker and its recogniser share one prefix and length,
 * so a change to one must be matched in the other.
 */
#include "core/file_io.h"

#include <cctype>
#include <cerrno>
#include <random>
#include <string_view>
#include <system_error>

#include "core/file_access.h"
#include "core/program.h"
#include "core/prompter.h"

namespace kw {

namespace {

constexpr char separator = '/';

} // namespace

bool isPathSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// A path that cannot name a file: empty, holding a zero character, or ending
// in a folder name instead of a file name.
bool badPathName(const std::string& path) {
    // A zero character would end the name early in a system call that takes a C string, so another
    // file would be reached.
    if (path.empty() || path.find('\0') != std::string::npos)
        return true;
    if (isPathSeparator(path.back()))
        return true;
    std::string name = fileNamePart(path);
    return name == "." || name == "..";
}

// Errors that say the name itself is wrong rather than the file or the disk.
FileResult fileResultFromErrno(int e) {
    FileResult r;
    r.error = e;
    // The number is kept in error as well, but fileErrorText looks at badName first. ENOENT, for
    // example, stays an ordinary error with its number shown.
    r.badName = e == ENAMETOOLONG || e == EINVAL || e == EILSEQ;
    return r;
}

std::string fileErrorText(const FileResult& r) {
    if (r.badName)
        return "Wrong filename!";
    return "Error " + std::to_string(r.error) + ": " + std::generic_category().message(r.error);
}

void reportFileError(Program& p, const FileResult& r) {
    // Without a prompter the message is dropped and the caller carries on.
    if (p.services.prompter)
        p.services.prompter->show(fileErrorText(r), Icon::Error);
}

std::string absolutePath(const std::string& path) {
    if (path.empty() || isPathSeparator(path.front()))
        return path;
    return absolutePath(path, currentFolder());
}

std::string absolutePath(const std::string& path, const std::string& base) {
    if (path.empty() || isPathSeparator(path.front()))
        return path;
    std::string out = withTrailingSeparator(base);
    size_t start = 0;
    // Running up to and including path.size() is harmless: substr at the end gives an empty part,
    // which is skipped. With base "/x", "./a//b" adds "a/" and "b/" and ends as "/x/a/b".
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !isPathSeparator(path[end]))
            ++end;
        const std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".")
            out += part + separator;
        start = end + 1;
    }
    // A trailing separator stays only where the path had one.
    if (!isPathSeparator(path.back()) && out.size() > 1 && isPathSeparator(out.back()))
        out.pop_back();
    return out;
}

std::string cleanPath(const std::string& path) {
    if (path.empty())
        return path;
    const bool absolute = isPathSeparator(path.front());
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !isPathSeparator(path[end]))
            ++end;
        std::string part = path.substr(start, end - start);
        if (part == "..") {
            // A ".." cancels the part before it, but not another "..": "../../a" keeps both. At
            // the root of an absolute path it is dropped, so "/../a" becomes "/a".
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    std::string out = absolute ? std::string(1, separator) : std::string();
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += separator;
        out += parts[i];
    }
    // A relative path that cancels out, such as "a/..", means the current folder.
    return out.empty() ? std::string(".") : out;
}

std::string fileNamePart(const std::string& path) {
    // Here i is one past the character tested, so the unsigned counter can stop at 0 without
    // wrapping.
    for (size_t i = path.size(); i > 0; --i)
        if (isPathSeparator(path[i - 1]))
            return path.substr(i);
    return path;
}

std::string folderPart(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i)
        if (isPathSeparator(path[i - 1]))
            return path.substr(0, i);
    return {};
}

std::string withTrailingSeparator(const std::string& path) {
    if (path.empty() || isPathSeparator(path.back()))
        return path;
    return path + separator;
}

std::string displayUpper(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool isTemporaryName(std::string_view name) {
    if (name.size() != TemporaryPrefix.size() + TemporarySuffixLength ||
        name.substr(0, TemporaryPrefix.size()) != TemporaryPrefix)
        return false;
    for (char c : name.substr(TemporaryPrefix.size()))
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The folder is joined as it stands, so it needs its trailing separator. Whether the name is
// already taken is not checked here.
std::string randomTemporaryName(const std::string& folder) {
    static constexpr char Letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string name = folder + std::string(TemporaryPrefix);
    for (int i = 0; i < TemporarySuffixLength; ++i)
        name += Letters[random() % (sizeof Letters - 1)];
    return name;
}

} // namespace kw
