#include "core/file_io.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "core/program.h"
#include "core/prompter.h"

namespace kw {

namespace {

bool isSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

constexpr char separator = '/';

// A path that cannot name a file: empty, holding a zero character, or ending
// in a folder name instead of a file name.
bool badPathName(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos)
        return true;
    if (isSeparator(path.back()))
        return true;
    std::string name = fileNamePart(path);
    return name == "." || name == "..";
}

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

// Errors that say the name itself is wrong rather than the file or the disk.
FileResult fileResultFromErrno(int e) {
    FileResult r;
    r.error = e;
    r.badName = e == ENAMETOOLONG || e == EINVAL || e == EILSEQ;
    return r;
}

std::string fileErrorText(const FileResult& r) {
    if (r.badName)
        return "Wrong filename!";
    return "Error " + std::to_string(r.error) + ": " + std::generic_category().message(r.error);
}

void reportFileError(Program& p, const FileResult& r) {
    if (p.services.prompter)
        p.services.prompter->show(fileErrorText(r), Icon::Error);
}

bool File_Exists(const std::string& path) {
    std::string tried = path;
    if (tried.size() > 1 && isSeparator(tried.back()))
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

// A new file named from `pattern` (ending in XXXXXX) holding `bytes` with
// `mode`, flushed to the disk; its path, or the error. A failure removes it.
FileResult writeTemporary(std::string& pattern, const Bytes& bytes, mode_t mode) {
    int fd;
    do
        fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fromErrno(errno);
    bool ok = ::fchmod(fd, mode) == 0 && writeAllAt(fd, bytes.data(), bytes.size(), 0) &&
              ::fsync(fd) == 0;
    int e = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(pattern.c_str());
        return fromErrno(e);
    }
    return {};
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

std::string temporaryFolder() {
    const char* t = std::getenv("TMPDIR");
    return withTrailingSeparator(t && *t ? t : "/tmp");
}

} // namespace

FileResult writeFileAtomically(const std::string& path, const Bytes& bytes) {
    if (badPathName(path))
        return {0, true};

    // Write through a symbolic link to the file it names, so the link stays.
    std::string target = path;
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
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
    std::string temp =
        (inPlace && !folderWritable ? temporaryFolder() : folder) + ".knobwerk-XXXXXX";
    FileResult r = writeTemporary(temp, bytes, mode);
    if (!r) {
        if (fd >= 0)
            ::close(fd);
        return r;
    }
    if (inPlace) {
        ::unlink(temp.c_str());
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

std::string fileNamePart(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i)
        if (isSeparator(path[i - 1]))
            return path.substr(i);
    return path;
}

std::string folderPart(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i)
        if (isSeparator(path[i - 1]))
            return path.substr(0, i);
    return {};
}

std::string withTrailingSeparator(const std::string& path) {
    if (path.empty() || isSeparator(path.back()))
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

} // namespace kw
