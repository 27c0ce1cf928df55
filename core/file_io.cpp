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

bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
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

FileResult readFile(const std::string& path, Bytes& out, size_t maxBytes) {
    out.clear();
    if (path.empty() || path.find('\0') != std::string::npos)
        return {0, true};
    int fd = openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fromErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return fromErrno(e);
    }
    uint8_t buf[65536];
    while (out.size() < maxBytes) {
        size_t want = std::min(sizeof buf, maxBytes - out.size());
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
    return {};
}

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
    bool replacing = ::stat(target.c_str(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode))
        return fromErrno(EISDIR);

    const std::string folder = folderPart(target);
    std::string temp = folder + ".knobwerk-XXXXXX";
    int fd;
    do
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fromErrno(errno);

    mode_t mode = replacing ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    bool ok =
        ::fchmod(fd, mode) == 0 && writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    int e = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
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

bool samePathIgnoringCase(std::string_view a, std::string_view b) {
    return displayUpper(a) == displayUpper(b);
}

} // namespace kw
