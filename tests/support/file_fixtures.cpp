/*
 * Makes the files and the failures that file tests need. Sample tones and patches are computed
 * from a seed, wrapped into messages, joined into file images and written into a temporary folder,
 * so the same seed gives the same bytes each time. Failures come from scoped guards that change
 * the effective user or the file size limit of the whole process and put it back when they end, so
 * other file work must wait until they are gone.
 */
#include "tests/support/file_fixtures.h"

#include <QDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/tone.h"

namespace kw::test {

TempFolder::TempFolder() {
    // Open for everyone to pass through, so that AsOrdinaryUser can reach
    // the files inside.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup);
}

TempFolder::~TempFolder() {
    // Qt's own removal goes by names as text and misses a name that is not
    // UTF-8: the system's calls remove what they can first.
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path(), ec);
}

std::string TempFolder::path(const std::string& name) const {
    std::string base = QFile::encodeName(dir_.path()).toStdString();
    return name.empty() ? base : base + "/" + name;
}

std::string TempFolder::file(const std::string& name, const Bytes& bytes) const {
    std::string p = path(name);
    writeAll(p, bytes);
    return p;
}

// Names are bytes: these go by the system's calls, so that a name that is
// not UTF-8 survives.
std::string TempFolder::folder(const std::string& name) const {
    std::error_code ec;
    std::filesystem::create_directories(path(name), ec);
    return path(name);
}

std::vector<std::string> TempFolder::names() const {
    std::vector<std::string> out;
    std::error_code ec;
    // A folder that cannot be opened gives an empty list. The iterator's order is unspecified,
    // hence the sort below.
    for (const auto& e : std::filesystem::directory_iterator(path(), ec))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A file that cannot be opened reads as empty, the same as a file with no bytes.
Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out)
        QTest::qFail(("cannot write fixture " + path).c_str(), __FILE__, __LINE__);
}

Bytes textBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes toneMessage(const ToneRecord& tone, int channel, uint8_t dev) {
    // Channels count from 1 but the message holds them from 0: channel 1 is sent as 0x00.
    Bytes b{0xF0, 0x41, 0x35, static_cast<uint8_t>(channel - 1), dev, 0x20, 0x01};
    for (uint8_t v : tone)
        b.push_back(v);
    b.push_back(0xF7);
    return b;
}

Bytes patchMessage(const PatchRecord& patch, int channel, uint8_t dev) {
    Bytes b{0xF0, 0x41, 0x36, static_cast<uint8_t>(channel - 1), dev, 0x30, 0x01};
    // Unlike the tone's plain run of values, each value follows its parameter number, so the data
    // takes 2 * PatchParams bytes.
    for (int n = 0; n < PatchParams; ++n) {
        b.push_back(static_cast<uint8_t>(n));
        b.push_back(patch[n]);
    }
    b.push_back(0xF7);
    return b;
}

Bytes toneImageFile(const ToneRecord& tone, const PatchRecord& patch, int channel) {
    return toneMessage(tone, channel) + patchMessage(patch, channel);
}

ToneRecord sampleTone(int seed) {
    ToneRecord t{};
    const char* name = "BRASS SECT";
    // Seed 3 gives "BRA" and then spaces; seed 10 gives a blank name. At most nine letters are
    // taken, so the index stays inside the literal.
    for (int i = 0; i < NameLength; ++i)
        t[i] = static_cast<uint8_t>(i < seed % 10 ? name[i] : ' ');
    for (int i = NameLength; i < ToneSize; ++i)
        t[i] = static_cast<uint8_t>((i * 7 + seed * 13) % 128);
    return t;
}

PatchRecord samplePatch(int seed) {
    PatchRecord p{};
    // 17 is odd, so neighbouring parameters get different values and a mix-up shows. Parameter 10
    // with seed 2 gives 181 % 128 = 53.
    for (int i = 0; i < PatchParams; ++i)
        p[i] = static_cast<uint8_t>((i * 17 + seed * 5 + 1) % 128);
    return p;
}

ToneRecord bankTone(int index) {
    ToneRecord t = sampleTone(index + 1);
    writeToneName(t, "Tone " + std::to_string(index + 1));
    return t;
}

Bytes bankFile(int count) {
    Bytes file;
    for (int i = 0; i < count; ++i) {
        file = file + toneMessage(bankTone(i));
        // The mask keeps the index a 7-bit data byte: entry 127 carries 0x7F and entry 128 starts
        // again at 0.
        file = file +
               Bytes{0xF0, 0x41, 0x34, 0x00, 0x21, 0x20, 0x01, 0x00, uint8_t(i & 0x7F), 0x00, 0xF7};
    }
    return file;
}

Bytes operator+(Bytes a, const Bytes& b) {
    for (uint8_t v : b)
        a.push_back(v);
    return a;
}

void FileFixture::dialogAccepts(FileDialogMode mode, const std::string& path) {
    // The handler holds this fixture by pointer, so the fixture must outlive it. When the modes
    // differ, QCOMPARE leaves the handler before anything is accepted.
    dialog.onShow = [this, mode, path](FileDialogMode asked) {
        QCOMPARE(int(asked), int(mode));
        accepted = fileDialogAccept(p, asked, path);
    };
}

void saveFailureRows() {
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<QString>("message");
    // These are Linux's EACCES and EFBIG, the errors that the two branches of runFailingSave bring
    // about.
    QTest::newRow("read-only folder") << true << "Error 13: Permission denied";
    QTest::newRow("write fails half-way") << false << "Error 27: File too large";
}

void runFailingSave(bool readOnlyFolder, const std::string& folder, long limit,
                    const std::function<void()>& save) {
    if (readOnlyFolder) {
        ::chmod(folder.c_str(), 0555);
        {
            // Root ignores permission bits, so the save must run as someone else. The inner block
            // ends first, giving root back before the folder's mode is restored.
            AsOrdinaryUser user;
            save();
        }
        ::chmod(folder.c_str(), 0755);
    } else {
        FileSizeLimit sizeLimit(limit);
        save();
    }
}

bool returnsWithoutBlocking(const std::string& fifo, const std::function<void()>& read) {
    // Opening a pipe for reading blocks until a writer comes, so the read gets its own thread and
    // two seconds to return.
    std::future<void> done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(2)) == std::future_status::ready)
        return true;
    // Every further open of the pipe blocks again: set each one free.
    do {
        // With O_NONBLOCK this open fails at once when no reader waits, so the loop cannot hang
        // here. It must run until the read ends, because the future's destructor would wait for
        // it.
        int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    } while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready);
    return false;
}

std::string sparseFile(const TempFolder& t, const std::string& name, size_t size,
                       const Bytes& tail) {
    const std::string path = t.file(name, {});
    // Extending by truncate leaves a hole that the append then completes: size 1000 with an 8-byte
    // tail makes 992 and then 1000. The size must not be less than the tail.
    if (::truncate(path.c_str(), off_t(size - tail.size())) != 0)
        QTest::qFail("cannot make a sparse file", __FILE__, __LINE__);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
    return path;
}

AsOrdinaryUser::AsOrdinaryUser() {
    if (::geteuid() == 0) {
        // nobody
        if (::seteuid(65534) == 0)
            switched_ = true;
        else
            QTest::qFail("cannot work as an ordinary user", __FILE__, __LINE__);
    }
}

AsOrdinaryUser::~AsOrdinaryUser() {
    // Going on would run the remaining tests as the wrong user.
    if (switched_ && ::seteuid(0) != 0)
        std::abort();
}

FileSizeLimit::FileSizeLimit(long limit) {
    rlimit rl{};
    ::getrlimit(RLIMIT_FSIZE, &rl);
    oldSoft_ = static_cast<long>(rl.rlim_cur);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with EFBIG instead.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit drops, so it can be raised again without privileges.
    rl.rlim_cur = static_cast<rlim_t>(limit);
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
        QTest::qFail("cannot limit the file size", __FILE__, __LINE__);
}

FileSizeLimit::~FileSizeLimit() {
    rlimit rl{};
    ::getrlimit(RLIMIT_FSIZE, &rl);
    rl.rlim_cur = static_cast<rlim_t>(oldSoft_);
    ::setrlimit(RLIMIT_FSIZE, &rl);
    // The signal's handler comes back last, once the old limit is in force again.
    std::signal(SIGXFSZ, oldHandler_);
}

} // namespace kw::test
