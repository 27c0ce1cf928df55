// Small fixtures for the file tests: a temporary folder, bytes on disk, tone
// images built byte by byte, a scripted file dialog, and ways to make saves
// fail for real.
#pragma once

#include <QMetaType>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

#include "core/file_dialog.h"
#include "core/types.h"
#include "tests/support/test_program.h"

namespace kw::test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // The folder's path, or a path inside it.
    std::string path(const std::string& name = {}) const;
    // Writes the bytes to a file in the folder and returns its path.
    std::string file(const std::string& name, const Bytes& bytes) const;
    std::string folder(const std::string& name) const; // creates it
    std::vector<std::string> names() const;            // every entry, sorted

private:
    QTemporaryDir dir_;
};

Bytes readAll(const std::string& path);
void writeAll(const std::string& path, const Bytes& bytes);
Bytes textBytes(const std::string& text);

// A tone message and a patch message for the given channel (1..16) and
// model byte (0x21 JX-8P, 0x24 MKS-70), built here byte by byte.
Bytes toneMessage(const ToneRecord& tone, int channel = 1, uint8_t dev = 0x21);
Bytes patchMessage(const PatchRecord& patch, int channel = 1, uint8_t dev = 0x21);
Bytes toneImageFile(const ToneRecord& tone, const PatchRecord& patch, int channel = 1);
// Distinct records: every byte derived from the seed, all below 0x80.
ToneRecord sampleTone(int seed);
PatchRecord samplePatch(int seed);

Bytes operator+(Bytes a, const Bytes& b);

// Tone `index` (from 0) of a generated bank: a record of its own, named
// "Tone " and its number from 1 in lower case letters.
ToneRecord bankTone(int index);
// A bank as the public collections hold them: `count` times the tone
// message (channel 1) followed by an 11-byte program number message
// F0 41 34 00 21 20 01 00 nn 00 F7; 78 bytes a tone.
Bytes bankFile(int count);

// A file dialog that records what it was asked for and runs the test's
// action for each request (nothing: the user cancelled).
class ScriptedFileDialog : public FileDialog {
public:
    std::vector<FileDialogMode> shown;
    std::vector<FileDialogStart> starts;
    std::function<void(FileDialogMode)> onShow;
    void show(FileDialogMode mode, const FileDialogStart& start = {}) override {
        shown.push_back(mode);
        starts.push_back(start);
        if (onShow)
            onShow(mode);
    }
    void waitUntilClosed() override { ++waits; }
    int waits = 0;
};

// A program wired to the test doubles and a scripted file dialog, and a
// temporary folder for its files.
struct FileFixture {
    FileFixture() { p.services.fileDialog = &dialog; }
    // The dialog, asked in `mode`, takes `path` as the user's choice.
    void dialogAccepts(FileDialogMode mode, const std::string& path);
    // What fileDialogAccept returned for the dialog's last choice: whether
    // the dialog may close.
    bool accepted = false;

    TestProgram tp;
    Program& p = tp.p;
    TempFolder t;
    ScriptedFileDialog dialog;
};

// The two real ways a save fails, as table rows: readOnlyFolder (bool) and
// the message shown (QString).
void saveFailureRows();
// Runs `save` with `folder` made read-only (true) or with files limited to
// `limit` bytes, so that the write fails half-way (false).
void runFailingSave(bool readOnlyFolder, const std::string& folder, long limit,
                    const std::function<void()>& save);

// While it lives, the process works as an ordinary user (when it runs as
// root, which ignores permission bits), so a folder without write
// permission really cannot be written.
class AsOrdinaryUser {
public:
    AsOrdinaryUser();
    ~AsOrdinaryUser();
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

private:
    bool switched_ = false;
};

// Runs `read` and waits at most two seconds for it: false when it is still
// blocked then (opening `fifo` for writing sets it free, so that a reader
// that hangs on a named pipe fails the test instead of hanging the run).
bool returnsWithoutBlocking(const std::string& fifo, const std::function<void()>& read);

// A sparse file of `size` bytes (holes, no disk space), with `tail` as its
// last bytes.
std::string sparseFile(const TempFolder& t, const std::string& name, size_t size,
                       const Bytes& tail = {});

// While it lives, files of this process cannot grow past `limit` bytes: a
// write beyond fails half-way with "File too large".
class FileSizeLimit {
public:
    explicit FileSizeLimit(long limit);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    long oldSoft_;
    void (*oldHandler_)(int);
};

} // namespace kw::test

Q_DECLARE_METATYPE(kw::Bytes)
