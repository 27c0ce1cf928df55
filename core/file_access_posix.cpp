// File access through the POSIX calls: descriptors that never block on a
// named pipe, files written without a name until they are complete
// (O_TMPFILE), permissions and hard links kept, folders flushed after a
// rename.
#include "core/file_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_access.h"

namespace kw {

namespace {

FileResult fromErrno(int e) {
    return fileResultFromErrno(e);
}

int openRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

mode_t currentUmask() {
    mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

// Writes all of `data` at `offset`, however the system splits it up.
bool writeAllAt(int fd, const uint8_t* data, size_t size, off_t offset) {
    while (size > 0) {
        ssize_t n = ::pwrite(fd, data, size, offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
        offset += n;
    }
    return true;
}

void syncFolder(const std::string& folder) {
    int fd =
        openRetrying(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool File_Exists(const std::string& path) {
    std::string tried = path;
    if (tried.size() > 1 && isPathSeparator(tried.back()))
        tried.pop_back();
    if (tried.empty())
        return true;
    if (tried.find('\0') != std::string::npos)
        return false;
    // Non-blocking, so that a named pipe does not hold the program up.
    int fd = openRetrying(tried.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return ok;
}

namespace {

// Reads a regular file: at most `count` bytes from its start, or, with
// `whole`, all of it when it holds no more than `count` bytes ("File too
// large" otherwise, with nothing read). Never blocks on a named pipe or a
// device: anything but a regular file is refused.
FileResult readRegularFile(const std::string& path, Bytes& out, size_t count, bool whole) {
    out.clear();
    if (path.empty() || path.find('\0') != std::string::npos)
        return {0, true};
    int fd = openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fromErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = errno;
        const bool failed = st.st_mode == 0;
        const bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        if (failed)
            return fromErrno(e);
        if (folder)
            return fromErrno(EISDIR);
        // A named pipe, a device or a socket: ENODEV is what the system
        // itself answers when an operation needs a regular file.
        FileResult r = fromErrno(ENODEV);
        r.notAFile = true;
        return r;
    }
    if (whole && static_cast<uintmax_t>(st.st_size) > count) {
        ::close(fd);
        return fromErrno(EFBIG);
    }
    // A file that grows while it is read stops one byte past the limit.
    const size_t limit = whole ? count + 1 : count;
    uint8_t buf[65536];
    while (out.size() < limit) {
        size_t want = std::min(sizeof buf, limit - out.size());
        ssize_t n = ::read(fd, buf, want);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int e = errno;
            ::close(fd);
            out.clear();
            return fromErrno(e);
        }
        if (n == 0)
            break;
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    if (whole && out.size() > count) {
        out.clear();
        return fromErrno(EFBIG);
    }
    return {};
}

} // namespace

FileResult readFile(const std::string& path, Bytes& out, size_t maxBytes) {
    return readRegularFile(path, out, maxBytes, false);
}

FileResult readWholeFile(const std::string& path, Bytes& out, size_t limit) {
    return readRegularFile(path, out, limit, true);
}

namespace {

// A temporary file of ours that has not changed for this long belongs to a
// save that never finished (the program was killed): the next save in its
// folder removes it. A save under way rewrites its file within moments.
constexpr time_t StaleTemporarySeconds = 60;

// Removes the temporary files of ours in `folder` that a killed save left:
// regular files of this user with the program's temporary name, unchanged
// for a minute. Another copy of the program saving there right now keeps
// its fresh file.
void removeStaleTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    const int fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (!isTemporaryName(e->d_name))
            continue;
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid() || now - st.st_mtime < StaleTemporarySeconds)
            continue;
        ::unlinkat(fd, e->d_name, 0);
    }
    ::closedir(dir);
}

// Writes all of `bytes` to the new file and flushes it to the disk; the
// error number, 0 when done. The descriptor is closed either way.
int fillAndClose(int fd, const Bytes& bytes, mode_t mode) {
    bool ok = ::fchmod(fd, mode) == 0 && writeAllAt(fd, bytes.data(), bytes.size(), 0) &&
              ::fsync(fd) == 0;
    int e = ok ? 0 : errno;
    if (::close(fd) != 0 && ok)
        e = errno;
    return e;
}

// A file without a name in `folder` holding `bytes`, flushed to the disk,
// and only then given a temporary name (returned in `name`): a save killed
// half-way leaves nothing behind. -1 when the file system cannot do this.
// With `named` false the file is only written (to see that the bytes fit)
// and is gone when closed.
int writeUnnamed(const std::string& folder, const Bytes& bytes, mode_t mode, bool named,
                 std::string& name) {
#ifdef O_TMPFILE
    const int fd =
        openRetrying(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    bool ok = ::fchmod(fd, mode) == 0 && writeAllAt(fd, bytes.data(), bytes.size(), 0) &&
              ::fsync(fd) == 0;
    int e = ok ? 0 : errno;
    if (ok && named) {
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        int linked;
        int tries = 0;
        do {
            name = randomTemporaryName(folder);
            linked = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
        } while (linked != 0 && errno == EEXIST && ++tries < 100);
        if (linked != 0) {
            // No /proc to link from: the caller writes a named file instead.
            ::close(fd);
            return -1;
        }
    }
    if (::close(fd) != 0 && ok) {
        e = errno;
        if (named)
            ::unlink(name.c_str());
    }
    return e;
#else
    (void)folder, (void)bytes, (void)mode, (void)named, (void)name;
    return -1;
#endif
}

// A new file in `folder` holding `bytes` with `mode`, flushed to the disk;
// with `named`, its temporary name goes to `name` (the caller renames or
// removes it), otherwise it is removed at once. A failure leaves no file.
FileResult writeTemporary(const std::string& folder, const Bytes& bytes, mode_t mode, bool named,
                          std::string& name) {
    removeStaleTemporaries(folder);
    int e = writeUnnamed(folder, bytes, mode, named, name);
    if (e == 0)
        return {};
    if (e > 0)
        return fromErrno(e);
    // Where the file system has no files without a name: a named one.
    name = folder + std::string(TemporaryPrefix) + std::string(TemporarySuffixLength, 'X');
    int fd;
    do
        fd = ::mkostemp(name.data(), O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fromErrno(errno);
    e = fillAndClose(fd, bytes, mode);
    if (e != 0 || !named)
        ::unlink(name.c_str());
    return e != 0 ? fromErrno(e) : FileResult{};
}

// Writes `bytes` over the open file. When the file grows, the new tail is
// written first, so that a full disk or a size limit fails before any old
// byte has changed (the file is cut back to its old length then).
FileResult writeInPlace(int fd, const Bytes& bytes, off_t oldSize) {
    const size_t size = bytes.size();
    const size_t head = std::min<size_t>(size, static_cast<size_t>(std::max<off_t>(oldSize, 0)));
    if (size > head && !writeAllAt(fd, bytes.data() + head, size - head, off_t(head))) {
        const int e = errno;
        if (::ftruncate(fd, oldSize) != 0) {
            // The old length could not be restored; the error stands.
        }
        return fromErrno(e);
    }
    if (!writeAllAt(fd, bytes.data(), head, 0) || ::ftruncate(fd, off_t(size)) != 0 ||
        ::fsync(fd) != 0)
        return fromErrno(errno);
    return {};
}

// The file a path names once every symbolic link on its last part is
// followed, whether that file exists or not: a relative link is taken from
// the link's own folder. Returns 0, or ELOOP for links that go round.
int linkTarget(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return 0;
        std::string text(size_t(std::max<off_t>(st.st_size, 0)) + 256, '\0');
        const ssize_t n = ::readlink(target.c_str(), text.data(), text.size());
        if (n < 0)
            return errno;
        text.resize(size_t(n));
        if (text.empty())
            return ENOENT;
        target = text.front() == '/' ? text : folderPart(target) + text;
    }
    return ELOOP;
}

std::string temporaryFolder() {
    const char* t = std::getenv("TMPDIR");
    return withTrailingSeparator(t && *t ? t : "/tmp");
}

} // namespace

FileResult writeFileAtomically(const std::string& path, const Bytes& bytes) {
    if (badPathName(path))
        return {0, true};

    // Write through a symbolic link to the file it names, so the link stays;
    // a link whose file is not there yet gets its file created.
    std::string target;
    if (const int e = linkTarget(path, target))
        return fromErrno(e);
    if (badPathName(target))
        return {0, true};
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode))
        return fromErrno(EISDIR);
    const std::string folder = folderPart(target);
    const mode_t mode = replacing ? (old.st_mode & 07777) : (0666 & ~currentUmask());

    // An existing file must be writable just as a direct write would find it
    // (opened without truncating, so nothing changes yet).
    int fd = -1;
    if (replacing) {
        fd = openRetrying(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return fromErrno(errno);
    }
    // Written in place: a file with other names (hard links), and one in a
    // folder that cannot take the new file.
    const bool folderWritable =
        ::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    const bool inPlace = replacing && S_ISREG(old.st_mode) && (old.st_nlink > 1 || !folderWritable);
    if (!inPlace && fd >= 0) {
        ::close(fd);
        fd = -1;
    }

    // The new bytes go to a temporary file first, beside the old one when
    // the folder allows it: a full disk or a size limit fails there, before
    // the old file is touched.
    std::string temp;
    FileResult r = writeTemporary(inPlace && !folderWritable ? temporaryFolder() : folder, bytes,
                                  mode, !inPlace, temp);
    if (!r) {
        if (fd >= 0)
            ::close(fd);
        return r;
    }
    if (inPlace) {
        r = writeInPlace(fd, bytes, old.st_size);
        ::close(fd);
        return r;
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int e = errno;
        ::unlink(temp.c_str());
        return fromErrno(e);
    }
    syncFolder(folder);
    return {};
}

std::vector<std::string> folderEntries(const std::string& folder, bool files) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return names;
    const int fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, 0) != 0)
            continue;
        if (files ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode))
            names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return names;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && path.find('\0') == std::string::npos &&
           ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string currentFolder() {
    std::string cwd;
    std::vector<char> buf(4096);
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return ".";
        buf.resize(buf.size() * 2);
    }
    cwd = buf.data();
    const char* pwd = std::getenv("PWD");
    if (pwd && pwd[0] == '/') {
        const std::string given = pwd;
        const bool plain = given.find("/./") == std::string::npos &&
                           given.find("/../") == std::string::npos && fileNamePart(given) != "." &&
                           fileNamePart(given) != "..";
        struct stat a {};
        struct stat b {};
        if (plain && ::stat(given.c_str(), &a) == 0 && ::stat(".", &b) == 0 &&
            a.st_dev == b.st_dev && a.st_ino == b.st_ino)
            return given;
    }
    return cwd;
}

bool sameFilePath(const std::string& a, const std::string& b) {
    if (a == b)
        return true;
    if (displayUpper(a) != displayUpper(b))
        return false;
    struct stat sa {};
    struct stat sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool makeFolder(const std::string& path) {
    return !path.empty() && path.find('\0') == std::string::npos &&
           ::mkdir(path.c_str(), 0777) == 0;
}

bool removeFile(const std::string& path) {
    return !path.empty() && path.find('\0') == std::string::npos && ::unlink(path.c_str()) == 0;
}

bool removeEmptyFolder(const std::string& path) {
    return !path.empty() && path.find('\0') == std::string::npos && ::rmdir(path.c_str()) == 0;
}

} // namespace kw
