// File access through standard C++ alone (std::filesystem and file
// streams), for systems without the POSIX calls. The rules are those of the
// POSIX form where the standard library can keep them: only regular files
// are read (a named pipe or a device is refused before it is opened), a
// save goes to a temporary file in the same folder that is renamed over the
// old one, a symbolic link is followed, the old file's permissions are kept,
// and a file with other names (hard links) is written in place. What the
// standard library cannot do: flush a file or a folder to the disk (the
// system writes it back in its own time), and create a file that has no
// name until it is complete.
#include "core/file_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string_view>
#include <system_error>

#include "core/file_access.h"

namespace kw {

namespace fs = std::filesystem;

namespace {

// A path from the bytes the program keeps, and back: on Windows the bytes
// are UTF-8, elsewhere they are the system's own.
fs::path toPath(const std::string& bytes) {
#ifdef _WIN32
    return fs::path(std::u8string(bytes.begin(), bytes.end()));
#else
    return fs::path(bytes);
#endif
}

std::string fromPath(const fs::path& path) {
#ifdef _WIN32
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
#else
    return path.native();
#endif
}

FileResult fromError(const std::error_code& ec) {
    return fileResultFromErrno(ec.value() != 0 ? ec.value() : EIO);
}

bool holdsZero(const std::string& path) {
    return path.find('\0') != std::string::npos;
}

// A temporary file of ours unchanged for this long belongs to a save that
// never finished: the next save in its folder removes it.
constexpr auto StaleTemporaryAge = std::chrono::seconds(60);

void removeStaleTemporaries(const std::string& folder) {
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    for (fs::directory_iterator it(toPath(folder.empty() ? "." : folder), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = fromPath(it->path().filename());
        if (!isTemporaryName(name))
            continue;
        std::error_code e;
        if (!it->is_regular_file(e) || it->is_symlink(e))
            continue;
        const auto written = fs::last_write_time(it->path(), e);
        if (!e && now - written >= StaleTemporaryAge)
            fs::remove(it->path(), e);
    }
}

// Writes all of `bytes` to `path`, which must not be there yet unless
// `replace`; false with the error in `ec` when it cannot.
bool writeBytes(const std::string& path, const Bytes& bytes, bool replace, std::error_code& ec) {
    std::error_code e;
    if (!replace && fs::exists(toPath(path), e)) {
        ec = std::make_error_code(std::errc::file_exists);
        return false;
    }
    errno = 0;
    std::ofstream out(toPath(path), std::ios::binary | std::ios::trunc);
    if (!out) {
        ec = std::error_code(errno != 0 ? errno : EACCES, std::generic_category());
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) {
        ec = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
        return false;
    }
    return true;
}

// A new temporary file in `folder` holding `bytes`; its name goes to `name`.
FileResult writeTemporary(const std::string& folder, const Bytes& bytes, std::string& name) {
    removeStaleTemporaries(folder);
    std::error_code ec;
    for (int tries = 0; tries < 100; ++tries) {
        name = randomTemporaryName(folder);
        ec.clear();
        if (writeBytes(name, bytes, false, ec))
            return {};
        std::error_code e;
        if (ec != std::errc::file_exists) {
            fs::remove(toPath(name), e);
            return fromError(ec);
        }
    }
    return fromError(ec);
}

// The file a path names once every symbolic link on its last part is
// followed, whether that file exists or not: a relative link is taken from
// the link's own folder.
int linkTarget(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(toPath(target), ec)) || ec)
            return 0;
        const std::string text = fromPath(fs::read_symlink(toPath(target), ec));
        if (ec)
            return ec.value();
        if (text.empty())
            return ENOENT;
        target = toPath(text).is_absolute() ? text : folderPart(target) + text;
    }
    return ELOOP;
}

FileResult readRegularFile(const std::string& path, Bytes& out, size_t count, bool whole) {
    out.clear();
    if (path.empty() || holdsZero(path))
        return {0, true};
    std::error_code ec;
    const fs::file_status st = fs::status(toPath(path), ec);
    if (ec)
        return fromError(ec);
    if (fs::is_directory(st))
        return fileResultFromErrno(EISDIR);
    if (!fs::is_regular_file(st)) {
        // A named pipe, a device or a socket: refused before it is opened.
        FileResult r = fileResultFromErrno(ENODEV);
        r.notAFile = true;
        return r;
    }
    const uintmax_t size = fs::file_size(toPath(path), ec);
    if (ec)
        return fromError(ec);
    if (whole && size > count)
        return fileResultFromErrno(EFBIG);
    errno = 0;
    std::ifstream in(toPath(path), std::ios::binary);
    if (!in)
        return fileResultFromErrno(errno != 0 ? errno : EACCES);
    // A file that grows while it is read stops one byte past the limit.
    const size_t limit = whole ? count + 1 : count;
    char buf[65536];
    while (out.size() < limit && in) {
        const size_t want = std::min(sizeof buf, limit - out.size());
        in.read(buf, std::streamsize(want));
        out.insert(out.end(), buf, buf + in.gcount());
    }
    if (in.bad()) {
        out.clear();
        return fileResultFromErrno(EIO);
    }
    if (whole && out.size() > count) {
        out.clear();
        return fileResultFromErrno(EFBIG);
    }
    return {};
}

std::string temporaryFolder() {
    std::error_code ec;
    const fs::path t = fs::temp_directory_path(ec);
    return withTrailingSeparator(ec ? std::string(".") : fromPath(t));
}

// Writes `bytes` over the file, which holds `oldSize` bytes. When the file
// grows, the new tail is written first, so that a full disk or a size limit
// fails before any old byte has changed (the file is cut back then).
FileResult writeInPlace(const std::string& path, const Bytes& bytes, uintmax_t oldSize) {
    errno = 0;
    std::fstream f(toPath(path), std::ios::binary | std::ios::in | std::ios::out);
    if (!f)
        return fileResultFromErrno(errno != 0 ? errno : EACCES);
    const size_t size = bytes.size();
    const size_t head = size_t(std::min<uintmax_t>(size, oldSize));
    const char* data = reinterpret_cast<const char*>(bytes.data());
    std::error_code ec;
    if (size > head) {
        f.seekp(std::streamoff(head));
        f.write(data + head, std::streamsize(size - head));
        f.flush();
        if (!f) {
            const int e = errno != 0 ? errno : EIO;
            f.close();
            fs::resize_file(toPath(path), oldSize, ec);
            return fileResultFromErrno(e);
        }
    }
    f.seekp(0);
    f.write(data, std::streamsize(head));
    f.flush();
    if (!f)
        return fileResultFromErrno(errno != 0 ? errno : EIO);
    f.close();
    fs::resize_file(toPath(path), size, ec);
    return ec ? fromError(ec) : FileResult{};
}

} // namespace

bool File_Exists(const std::string& path) {
    std::string tried = path;
    if (tried.size() > 1 && isPathSeparator(tried.back()))
        tried.pop_back();
    if (tried.empty())
        return true;
    if (holdsZero(tried))
        return false;
    std::error_code ec;
    const fs::file_status st = fs::status(toPath(tried), ec);
    if (ec || !fs::exists(st) || fs::is_directory(st))
        return false;
    // Only a regular file is opened to see that it can be read: opening a
    // named pipe could wait for a writer.
    if (!fs::is_regular_file(st))
        return true;
    std::ifstream in(toPath(tried), std::ios::binary);
    return bool(in);
}

FileResult readFile(const std::string& path, Bytes& out, size_t maxBytes) {
    return readRegularFile(path, out, maxBytes, false);
}

FileResult readWholeFile(const std::string& path, Bytes& out, size_t limit) {
    return readRegularFile(path, out, limit, true);
}

FileResult writeFileAtomically(const std::string& path, const Bytes& bytes) {
    if (badPathName(path))
        return {0, true};
    std::string target;
    if (const int e = linkTarget(path, target))
        return fileResultFromErrno(e);
    if (badPathName(target))
        return {0, true};
    std::error_code ec;
    const fs::file_status old = fs::status(toPath(target), ec);
    const bool replacing = !ec && fs::exists(old);
    if (replacing && fs::is_directory(old))
        return fileResultFromErrno(EISDIR);
    uintmax_t oldSize = 0;
    if (replacing) {
        // An existing file must be writable as a direct write would find it.
        errno = 0;
        std::ofstream probe(toPath(target), std::ios::binary | std::ios::in | std::ios::out);
        if (!probe)
            return fileResultFromErrno(errno != 0 ? errno : EACCES);
        oldSize = fs::file_size(toPath(target), ec);
    }
    const std::string folder = folderPart(target);
    const bool regular = replacing && fs::is_regular_file(old);
    const bool linked = regular && fs::hard_link_count(toPath(target), ec) > 1;

    // The new bytes go to a temporary file beside the old one first: a full
    // disk or a size limit fails there, before the old file is touched.
    std::string temp;
    FileResult r = writeTemporary(folder, bytes, temp);
    const bool folderWritable = r || (r.error != EACCES && r.error != EPERM && r.error != EROFS);
    if (!r && folderWritable)
        return r;
    // Written in place: a file with other names (hard links), and one in a
    // folder that takes no new file. The bytes are first written to a
    // temporary file to see that they fit.
    if (regular && (linked || !folderWritable)) {
        if (!r) {
            r = writeTemporary(temporaryFolder(), bytes, temp);
            if (!r)
                return r;
        }
        fs::remove(toPath(temp), ec);
        return writeInPlace(target, bytes, oldSize);
    }
    if (!r)
        return r;
    if (replacing)
        fs::permissions(toPath(temp), old.permissions(), fs::perm_options::replace, ec);
    ec.clear();
    fs::rename(toPath(temp), toPath(target), ec);
    if (ec) {
        std::error_code e;
        fs::remove(toPath(temp), e);
        return fromError(ec);
    }
    return {};
}

std::vector<std::string> folderEntries(const std::string& folder, bool files) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(toPath(folder.empty() ? "." : folder), ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = fromPath(it->path().filename());
        if (name.empty() || name[0] == '.')
            continue;
        std::error_code e;
        const fs::file_status st = fs::status(it->path(), e);
        if (e)
            continue;
        if (files ? fs::is_regular_file(st) : fs::is_directory(st))
            names.push_back(name);
    }
    return names;
}

bool isFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && !holdsZero(path) && fs::is_directory(toPath(path), ec);
}

bool makeFolder(const std::string& path) {
    std::error_code ec;
    return !path.empty() && !holdsZero(path) && fs::create_directory(toPath(path), ec) && !ec;
}

bool removeFile(const std::string& path) {
    std::error_code ec;
    if (path.empty() || holdsZero(path) || fs::is_directory(fs::symlink_status(toPath(path), ec)))
        return false;
    return fs::remove(toPath(path), ec) && !ec;
}

bool removeEmptyFolder(const std::string& path) {
    std::error_code ec;
    if (path.empty() || holdsZero(path) || !fs::is_directory(fs::symlink_status(toPath(path), ec)))
        return false;
    return fs::remove(toPath(path), ec) && !ec;
}

std::string currentFolder() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    if (ec)
        return ".";
    const char* pwd = std::getenv("PWD");
    if (pwd && isPathSeparator(pwd[0])) {
        const std::string given = pwd;
        const bool plain = given.find("/./") == std::string::npos &&
                           given.find("/../") == std::string::npos && fileNamePart(given) != "." &&
                           fileNamePart(given) != "..";
        if (plain && fs::equivalent(toPath(given), cwd, ec) && !ec)
            return given;
    }
    return fromPath(cwd);
}

bool sameFilePath(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    if (displayUpper(a) != displayUpper(b))
        return false;
    std::error_code ec;
    return fs::equivalent(toPath(a), toPath(b), ec) && !ec;
}

} // namespace kw
