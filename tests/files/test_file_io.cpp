// Whole-file reads and atomic writes: existence, error texts, links,
// permissions, and failed writes that must leave the old file alone.
#include <QDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/file_io.h"
#include "core/sequence.h"
#include "core/settings.h"
#include "core/tone_file.h"
#include "tests/files/suites.h"
#include "tests/support/file_fixtures.h"

using namespace kw;

namespace {
#ifdef KNOBWERK_PORTABLE
// Turns the macro into a constant that plain code can test, so both outcomes keep compiling in
// either build. The kill test below uses it to skip itself.
constexpr bool PortableBuild = true;
#else
constexpr bool PortableBuild = false;
#endif
} // namespace
using namespace kw::test;

// QtTest runs the private slots as tests. A slot ending in _data fills a table, and the slot of
// the same name then runs once per row, fetching its columns with QFETCH. Tests that touch the
// disk build a temporary folder of their own, so none depends on what another left behind. Umask
// and user identity belong to the whole process, so a test that changes them puts them back before
// its checks.
class FileIoTest : public QObject {
    Q_OBJECT
private slots:
    void fileExistsOnlyForReadableFiles_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("exists");
        // The empty path counts as existing, unlike a missing file.
        QTest::newRow("empty path tries nothing") << "" << true;
        QTest::newRow("file") << "file" << true;
        // The separator is forgiven here, whereas readFile refuses the same kind of path with
        // error 20, as readErrorIsReported shows.
        QTest::newRow("file with trailing separator") << "file/" << true;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("folder with trailing separator") << "folder/" << false;
        QTest::newRow("root folder") << "/" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("unreadable file") << "locked" << false;
        // Opening a pipe for reading normally waits for a writer. None ever comes here, so a plain
        // blocking open would hang the whole run instead of failing the row.
        QTest::newRow("named pipe does not block") << "pipe" << true;
    }
    void fileExistsOnlyForReadableFiles() {
        QFETCH(QString, what);
        QFETCH(bool, exists);
        TempFolder t;
        t.file("file", {1});
        t.folder("folder");
        t.file("locked", {1});
        ::chmod(t.path("locked").c_str(), 0);
        ::mkfifo(t.path("pipe").c_str(), 0644);
        // The empty path and the root go to File_Exists as they stand; the other rows name
        // something inside the temporary folder.
        std::string path = what.toStdString();
        if (!path.empty() && path != "/")
            path = t.path(path);
        // Root reads past mode bits, so the row with mode 0 means something only under another
        // user. The switch comes after the files are set up and, being declared last, is undone
        // before the folder object is destroyed.
        AsOrdinaryUser user;
        QCOMPARE(File_Exists(path), exists);
    }

    // The numbers in the texts are Linux errno values. Names that cannot be a file name at all get
    // the fixed text without a number.
    void errorTextsNameTheFault_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty name") << ""
                                    << "Wrong filename!";
        QTest::newRow("folder name only") << "sub/"
                                          << "Wrong filename!";
        // 300 characters exceed the 255 bytes that common Linux file systems allow for one name.
        // The fixed text is expected here, not the system's own message for this case.
        QTest::newRow("name too long") << std::string(300, 'a').c_str() << "Wrong filename!";
        QTest::newRow("missing folder") << "nowhere/x.syx"
                                        << "Error 2: No such file or directory";
        QTest::newRow("a folder in the way") << "sub"
                                             << "Error 21: Is a directory";
    }
    void errorTextsNameTheFault() {
        QFETCH(QString, target);
        QFETCH(QString, text);
        TempFolder t;
        t.folder("sub");
        // An empty target must reach the writer as a truly empty path; joined to the temporary
        // folder it would no longer be one.
        std::string path = target.isEmpty() ? std::string() : t.path(target.toStdString());
        FileResult r = writeFileAtomically(path, {1, 2, 3});
        QVERIFY(!r);
        QCOMPARE(QString::fromStdString(fileErrorText(r)), text);
    }

    void readErrorIsReported() {
        TempFolder t;
        std::string f = t.file("a.syx", {1});
        Bytes out;
        // A separator after a regular file asks the system to treat it as a folder, so the open
        // fails with ENOTDIR, which is 20 on Linux.
        FileResult r = readFile(f + "/", out);
        QCOMPARE(QString::fromStdString(fileErrorText(r)), QString("Error 20: Not a directory"));
    }

    // For readFile the limit is a cut, not an error: of 300 bytes the first 110 arrive and the
    // call succeeds. readWholeFile treats its limit the other way and fails.
    void readStopsAtTheLimit() {
        TempFolder t;
        std::string f = t.file("a", Bytes(300, 7));
        Bytes out;
        QVERIFY(readFile(f, out, 110));
        QCOMPARE(out.size(), size_t(110));
    }

    // Renaming a finished file onto the link's own name would replace the link by a regular file
    // and leave real.syx as it was. The writer therefore has to work on the file the link leads
    // to.
    void writeThroughLinkKeepsLinkAndPermissions() {
        TempFolder t;
        std::string real = t.file("real.syx", Bytes(200, 9));
        ::chmod(real.c_str(), 0640);
        std::string link = t.path("link.syx");
        QCOMPARE(::symlink(real.c_str(), link.c_str()), 0);
        QVERIFY(writeFileAtomically(link, {1, 2, 3}));
        struct stat st {};
        // lstat looks at the link itself; stat would follow it and report the regular file behind
        // it.
        QCOMPARE(::lstat(link.c_str(), &st), 0);
        QVERIFY(S_ISLNK(st.st_mode));
        // The old file had 200 bytes and the new one has 3, so a leftover tail would show up here.
        QCOMPARE(readAll(real), (Bytes{1, 2, 3}));
        QCOMPARE(::stat(real.c_str(), &st), 0);
        // The mask drops the file type and keeps the permission bits. 0640 is not what a new file
        // gets under the usual umask of 022 (0644), so it must have come from the old file.
        QCOMPARE(int(st.st_mode & 07777), 0640);
    }

    void writeThroughDanglingLinkCreatesItsFile_data() {
        // The link is here/Knobwerk.INI; "@" stands for the temporary folder.
        QTest::addColumn<QString>("linkText");
        QTest::addColumn<QString>("created");
        QTest::newRow("absolute") << "@/elsewhere/created.ini"
                                  << "elsewhere/created.ini";
        // A relative link text counts from the folder holding the link, here/, and not from the
        // working directory of the process.
        QTest::newRow("relative to the link's folder") << "sub/created.ini"
                                                       << "here/sub/created.ini";
        QTest::newRow("up and over") << "../elsewhere/created.ini"
                                     << "elsewhere/created.ini";
        // Two links must be followed in turn: Knobwerk.INI leads to second.lnk, which leads to
        // sub/created.ini, both counted from here/.
        QTest::newRow("link to a dangling link") << "second.lnk"
                                                 << "here/sub/created.ini";
    }
    void writeThroughDanglingLinkCreatesItsFile() {
        QFETCH(QString, linkText);
        QFETCH(QString, created);
        TempFolder t;
        t.folder("elsewhere");
        t.folder("here/sub");
        std::string text = linkText.toStdString();
        // Only the "@" is cut off; the slash after it stays and joins the folder to the rest.
        if (text.front() == '@')
            text = t.path() + text.substr(1);
        const std::string link = t.path("here/Knobwerk.INI");
        QCOMPARE(::symlink(text.c_str(), link.c_str()), 0);
        // Made for all rows, though only the last row's link leads through it.
        QCOMPARE(::symlink("sub/created.ini", t.path("here/second.lnk").c_str()), 0);
        // The umask is fixed so that the expected mode does not depend on who runs the test: 0666
        // without 022 gives 0644. It is restored before the result is checked, because a failed
        // check leaves the function at once.
        const mode_t old = ::umask(022);
        const FileResult r = writeFileAtomically(link, {1, 2, 3});
        ::umask(old);
        QVERIFY(r);
        struct stat st {};
        QCOMPARE(::lstat(link.c_str(), &st), 0);
        QVERIFY(S_ISLNK(st.st_mode));
        const std::string file = t.path(created.toStdString());
        // lstat again, so that the created entry must itself be a regular file and not one more
        // link.
        QCOMPARE(::lstat(file.c_str(), &st), 0);
        QVERIFY(S_ISREG(st.st_mode));
        QCOMPARE(int(st.st_mode & 07777), 0644);
        QCOMPARE(readAll(file), (Bytes{1, 2, 3}));
    }

    void savesThroughDanglingLinksCreateTheFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("settings at exit") << "settings";
        QTest::newRow("tone") << "tone";
        QTest::newRow("sequence") << "sequence";
    }
    // Goes through the program's own save functions, to show that they reach the link handling
    // tested above and do not replace the link themselves.
    void savesThroughDanglingLinksCreateTheFile() {
        // ln -s elsewhere/created.ini Knobwerk.INI, the folder there, the
        // file not: the save creates the file and the link stays.
        QFETCH(QString, kind);
        FileFixture f;
        f.t.folder("elsewhere");
        const std::string link = f.t.path(kind == "settings" ? "Knobwerk.INI" : "link");
        QCOMPARE(::symlink("elsewhere/created", link.c_str()), 0);
        if (kind == "settings") {
            f.p.settings.IniPath = link;
            Save_Settings(f.p);
        } else if (kind == "tone") {
            f.p.toneFile.ToneFileName = link;
            QVERIFY(Write_SYX(f.p));
        } else {
            f.p.sequence.SequenceFileName = link;
            QVERIFY(Save_Sequence(f.p));
        }
        struct stat st {};
        QCOMPARE(::lstat(link.c_str(), &st), 0);
        QVERIFY(S_ISLNK(st.st_mode));
        const Bytes written = readAll(f.t.path("elsewhere/created"));
        // The 0 for settings is never compared. That kind is checked by looking for a section
        // heading in the text, the other two by their exact size.
        const size_t expected = kind == "tone" ? 89 : kind == "sequence" ? SequenceFileSize : 0;
        if (kind == "settings")
            QVERIFY(std::string(written.begin(), written.end()).find("[Recent Files]") !=
                    std::string::npos);
        else
            QCOMPARE(written.size(), expected);
    }

    void linkThatCannotBeFollowedIsLeftAlone_data() {
        QTest::addColumn<QString>("linkText");
        QTest::addColumn<QString>("message");
        // The writer creates a missing file but not a missing folder.
        QTest::newRow("target folder missing") << "nowhere/created.ini"
                                               << "Error 2: No such file or directory";
        // The link names itself, so following it never ends and the system gives up with ELOOP, 40
        // on Linux.
        QTest::newRow("links going round") << "Knobwerk.INI"
                                           << "Error 40: Too many levels of symbolic links";
    }
    void linkThatCannotBeFollowedIsLeftAlone() {
        QFETCH(QString, linkText);
        QFETCH(QString, message);
        TempFolder t;
        const std::string link = t.path("Knobwerk.INI");
        QCOMPARE(::symlink(linkText.toStdString().c_str(), link.c_str()), 0);
        const FileResult r = writeFileAtomically(link, {1, 2, 3});
        QCOMPARE(QString::fromStdString(fileErrorText(r)), message);
        struct stat st {};
        QCOMPARE(::lstat(link.c_str(), &st), 0);
        QVERIFY(S_ISLNK(st.st_mode));
        // The link is the only entry left: the failed save created no target and left no temporary
        // file beside it.
        QCOMPARE(t.names(), std::vector<std::string>{"Knobwerk.INI"});
    }

    void staleTemporariesOfKilledSavesGo() {
        // What a killed save leaves is removed by the next save in its
        // folder once it has not changed for a minute; a fresh one belongs
        // to a save under way in another copy of the program and stays.
        TempFolder t;
        // Makes a file or folder and then sets its times back by the given age, so the test need
        // not wait. A failed check in here leaves only the lambda, not the test.
        auto make = [&t](const std::string& name, int ageSeconds, bool folder = false) {
            const std::string path = folder ? t.folder(name) : t.file(name, Bytes(10, 1));
            timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            // The first entry is the access time, the second the modification time; both are set
            // to the same whole second.
            const timespec times[2] = {{now.tv_sec - ageSeconds, 0}, {now.tv_sec - ageSeconds, 0}};
            QCOMPARE(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
        };
        make(".knobwerk-AbC123", 120);
        // Just past the minute, so it goes; Fresh2 at 30 seconds stays.
        make(".knobwerk-XyZ789", 61);
        make(".knobwerk-Fresh1", 0);
        make(".knobwerk-Fresh2", 30);
        // Old enough to go, but with three characters after the prefix where the removed names
        // have six, so it stays.
        make(".knobwerk-Old", 120);
        // Name and age both fit, yet it is a folder, and the cleanup takes only files.
        make(".knobwerk-Dir001", 120, true);
        make("keep.syx", 120);
        QVERIFY(writeFileAtomically(t.path("a.syx"), {1}));
        // Of the seven entries made, only AbC123 and XyZ789 are gone, and a.syx is new.
        QCOMPARE(t.names(), (std::vector<std::string>{".knobwerk-Dir001", ".knobwerk-Fresh1",
                                                      ".knobwerk-Fresh2", ".knobwerk-Old", "a.syx",
                                                      "keep.syx"}));
    }

    void killedSaveLeavesNoHalfWrittenFile() {
        // A save killed half-way leaves no temporary file with a part of the
        // bytes: the new file gets its name only once it is complete.
        if (PortableBuild)
            QSKIP("The portable build names its temporary file from the start.");
        TempFolder t;
        // O_TMPFILE creates a file without a name inside the given folder, and it vanishes when
        // closed. Not every file system supports it, so the probe tries the very folder the test
        // will use.
        const int probe = ::open(t.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
        if (probe < 0)
            QSKIP("This file system has no files without a name.");
        ::close(probe);
        // 8 MiB take long enough to write that the kill has a fair chance of landing in the middle
        // of a save.
        const Bytes big(8u << 20, 0x5A);
        const std::string target = t.path("big.syx");
        // The moment of the kill differs from run to run, so several rounds cover more of the
        // save's steps.
        for (int round = 0; round < 3; ++round) {
            // The child sends one byte through this pipe after a finished save, which tells the
            // parent that a complete target exists.
            int done[2];
            QCOMPARE(::pipe(done), 0);
            const pid_t child = ::fork();
            QVERIFY(child >= 0);
            // The child is a copy of the whole test process. It may leave only through _exit or
            // the kill: returning would run the destructors and remaining tests a second time, on
            // a folder the parent still uses.
            if (child == 0) {
                ::close(done[0]);
                for (;;) {
                    if (!writeFileAtomically(target, big))
                        ::_exit(1);
                    const char c = 1;
                    if (::write(done[1], &c, 1) != 1)
                        ::_exit(1);
                }
            }
            ::close(done[1]);
            // Killed in the save after the first one that finished.
            char c = 0;
            // The parent's write end has to be closed before this read. If the child exits without
            // a byte, the read then returns 0 and the check on n fails, instead of waiting
            // forever.
            const ssize_t n = ::read(done[0], &c, 1);
            ::kill(child, SIGKILL);
            // Waiting until the child is really gone keeps it from changing the folder during the
            // checks below, and leaves no zombie process.
            int status = 0;
            ::waitpid(child, &status, 0);
            ::close(done[0]);
            QCOMPARE(n, ssize_t(1));
            QCOMPARE(readAll(target), big);
            // A temporary file may remain if the kill fell between naming the complete file and
            // moving it to the target. It is accepted only with the known prefix and the full 8
            // MiB.
            for (const std::string& name : t.names()) {
                if (name == "big.syx")
                    continue;
                QVERIFY2(name.rfind(".knobwerk-", 0) == 0, name.c_str());
                QCOMPARE(readAll(t.path(name)).size(), big.size());
            }
        }
    }

    // A new file must get the mode a plain create would give, 0666 without 022, which is 0644.
    // Temporary files are often made with 0600, and that must not carry over to the finished file.
    void newFileFollowsUmask() {
        TempFolder t;
        mode_t old = ::umask(022);
        FileResult r = writeFileAtomically(t.path("new.syx"), {1});
        ::umask(old);
        QVERIFY(r);
        struct stat st {};
        QCOMPARE(::stat(t.path("new.syx").c_str(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0644);
    }

    // The rows come from a shared helper and have to supply the two columns fetched below,
    // readOnlyFolder and message.
    void failedWriteLeavesOldFileAndNoTemporary_data() { saveFailureRows(); }
    void failedWriteLeavesOldFileAndNoTemporary() {
        QFETCH(bool, readOnlyFolder);
        QFETCH(QString, message);
        TempFolder t;
        std::string folder = t.folder("tones");
        // Old and new content differ in both length and byte value (100 of 0x55 against 89 of 1),
        // so neither a cut nor a mixed file can pass as the old one.
        const Bytes old(100, 0x55);
        std::string f = folder + "/a.syx";
        writeAll(f, old);
        FileResult r;
        runFailingSave(readOnlyFolder, folder, 50,
                       [&] { r = writeFileAtomically(f, Bytes(89, 1)); });
        QCOMPARE(QString::fromStdString(fileErrorText(r)), message);
        QCOMPARE(readAll(f), old);
        // The Hidden flag is essential: temporary names begin with a dot and would otherwise be
        // left out of the list.
        QCOMPARE(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"a.syx"});
    }

    // The path splits after its last "/". The folder keeps that slash, so folder and name put
    // together give the path again, and either part may be empty.
    void pathParts_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::newRow("plain") << "/a/B/c.SEQ"
                               << "c.SEQ"
                               << "/a/B/";
        QTest::newRow("no folder") << "c.seq"
                                   << "c.seq"
                                   << "";
        QTest::newRow("folder only") << "/a/"
                                     << ""
                                     << "/a/";
        QTest::newRow("backslash is a name character here") << "/a/b\\c.seq"
                                                            << "b\\c.seq"
                                                            << "/a/";
    }
    void pathParts() {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QCOMPARE(QString::fromStdString(fileNamePart(path.toStdString())), name);
        QCOMPARE(QString::fromStdString(folderPart(path.toStdString())), folder);
    }

    // In UTF-8 the bytes of a character outside ASCII are all 0x80 or above, so a change limited
    // to the letters a to z cannot damage one.
    void displayUpperKeepsUtf8Intact() {
        // "é" is two bytes in UTF-8; only the ASCII letters change.
        QCOMPARE(displayUpper("/home/zoë/tön.syx"), std::string("/HOME/ZOë/TöN.SYX"));
    }

    void pathsCompareAsTheFileSystemDoes() {
        // This file system tells letter case apart: two names, two files.
        TempFolder t;
        // Two files that differ only in case can exist side by side only where the file system
        // tells case apart; elsewhere the second would overwrite the first.
        const std::string upper = t.file("Tone.syx", {1});
        const std::string lower = t.file("tone.syx", {2});
        QVERIFY(!sameFilePath(upper, lower));
        QVERIFY(sameFilePath(upper, upper));
        // A trailing blank is part of a name, so the paths are not trimmed before comparing.
        QVERIFY(!sameFilePath(upper, upper + " "));
        // A path differing in case from an existing file names no file.
        QVERIFY(!sameFilePath(upper, t.path("TONE.SYX")));
        // Paths equal as given are the same, whether the file exists or not.
        QVERIFY(sameFilePath(t.path("gone.syx"), t.path("gone.syx")));
    }

    // Renaming needs write permission on the folder, not on the file. The user owns the folder, so
    // a rename would replace the 0444 file without complaint, and the writer has to notice the
    // protection itself.
    void protectedTargetGivesTheDirectWriteError_data() {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("0444 file") << false;
        QTest::newRow("symbolic link to a 0444 file") << true;
    }
    void protectedTargetGivesTheDirectWriteError() {
        // The user owns the file and the folder; only the mode protects it.
        QFETCH(bool, throughLink);
        TempFolder t;
        const std::string folder = t.folder("mine");
        const Bytes old(100, 0x55);
        const std::string file = folder + "/a.syx";
        writeAll(file, old);
        const std::string link = folder + "/link.syx";
        QCOMPARE(::symlink(file.c_str(), link.c_str()), 0);
        QCOMPARE(::chmod(file.c_str(), 0444), 0);
        // Giving files to another owner takes root's rights, so this has to happen before the
        // switch to the ordinary user.
        QCOMPARE(::lchown(folder.c_str(), 65534, 65534), 0);
        QCOMPARE(::lchown(file.c_str(), 65534, 65534), 0);
        int direct = 0;
        FileResult r;
        {
            AsOrdinaryUser user;
            // Finds out what a direct write reports, as the yardstick for the writer. errno is
            // read straight after the open, before another call can change it.
            const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
            direct = fd < 0 ? errno : 0;
            if (fd >= 0)
                ::close(fd);
            r = writeFileAtomically(throughLink ? link : file, Bytes(89, 1));
        }
        // Pins the yardstick itself; otherwise the comparison below could agree on some unrelated
        // error.
        QCOMPARE(direct, EACCES);
        QCOMPARE(QString::fromStdString(fileErrorText(r)),
                 QString::fromStdString(fileErrorText(fileResultFromErrno(direct))));
        QCOMPARE(readAll(file), old);
        struct stat st {};
        QCOMPARE(::lstat(link.c_str(), &st), 0);
        QVERIFY(S_ISLNK(st.st_mode));
        QCOMPARE(::stat(file.c_str(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0444);
    }

    // A rename puts a new file under the name. That would cut a hard link off from its other name,
    // and it cannot be done in a folder without write permission, so these cases must go into the
    // existing file.
    void writtenInPlaceWhereRenamingWouldHarm_data() {
        QTest::addColumn<bool>("hardLink");
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("hard link keeps its other name") << true << false;
        QTest::newRow("writable file in a read-only folder") << false << true;
        QTest::newRow("hard link in a read-only folder") << true << true;
    }
    void writtenInPlaceWhereRenamingWouldHarm() {
        QFETCH(bool, hardLink);
        QFETCH(bool, readOnlyFolder);
        TempFolder t;
        const std::string folder = t.folder("tones");
        const std::string file = folder + "/a.syx";
        const std::string other = folder + "/b.syx";
        // Longer than the 89 new bytes, so writing over the old content must also shorten the
        // file.
        writeAll(file, Bytes(300, 0x55));
        // Writable for the group too: the ordinary user keeps root's group.
        QCOMPARE(::chmod(file.c_str(), 0666), 0);
        if (hardLink)
            QCOMPARE(::link(file.c_str(), other.c_str()), 0);
        struct stat before {};
        QCOMPARE(::stat(file.c_str(), &before), 0);
        FileResult r;
        if (readOnlyFolder) {
            QCOMPARE(::chmod(folder.c_str(), 0555), 0);
            // Root could create files in the 0555 folder anyway, so the row needs the ordinary
            // user. The inner scope ends that role before the folder's mode is set back.
            AsOrdinaryUser user;
            r = writeFileAtomically(file, Bytes(89, 1));
        } else {
            r = writeFileAtomically(file, Bytes(89, 1));
        }
        ::chmod(folder.c_str(), 0755);
        // Comparing the text before the plain success check makes a failure show which error
        // occurred.
        QCOMPARE(QString::fromStdString(fileErrorText(r)), QString("Error 0: Success"));
        QVERIFY(r);
        QCOMPARE(readAll(file), Bytes(89, 1));
        struct stat after {};
        QCOMPARE(::stat(file.c_str(), &after), 0);
        // The same inode number shows that the existing file was written and not replaced by a new
        // one.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(int(after.st_mode & 07777), 0666);
        if (hardLink) {
            // Both names still lead to one file, so the new bytes appear under the other name too,
            // and the link count stays 2.
            QCOMPARE(readAll(other), Bytes(89, 1));
            QCOMPARE(int(after.st_nlink), 2);
        }
        // No temporary file is left, here or in the temporary folder.
        QCOMPARE(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden).size(),
                 hardLink ? 2 : 1);
    }

    void failedInPlaceWriteLeavesOldContent_data() {
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::newRow("hard link") << false;
        QTest::newRow("read-only folder") << true;
    }
    void failedInPlaceWriteLeavesOldContent() {
        // Files cannot grow past 50 bytes: the 89 new bytes fail half-way.
        QFETCH(bool, readOnlyFolder);
        TempFolder t;
        const std::string folder = t.folder("tones");
        const std::string file = folder + "/a.syx";
        // Written before the size limit is set, since 100 bytes would not fit under it.
        const Bytes old(100, 0x55);
        writeAll(file, old);
        QCOMPARE(::chmod(file.c_str(), 0666), 0);
        if (!readOnlyFolder)
            QCOMPARE(::link(file.c_str(), (folder + "/b.syx").c_str()), 0);
        FileResult r;
        {
            if (readOnlyFolder)
                ::chmod(folder.c_str(), 0555);
            // The limit and the user switch last only for this scope, so the checks that follow
            // run without them.
            FileSizeLimit limit(50);
            AsOrdinaryUser user;
            r = writeFileAtomically(file, Bytes(89, 1));
        }
        ::chmod(folder.c_str(), 0755);
        QCOMPARE(QString::fromStdString(fileErrorText(r)), QString("Error 27: File too large"));
        QCOMPARE(readAll(file), old);
    }

    // Reading to the end would wait for a writer on the pipe and never finish on /dev/zero, which
    // has no end. File_Exists accepts a pipe, but the readers must not.
    void readersTakeOnlyRegularFiles_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("named pipe") << "pipe";
        QTest::newRow("device") << "/dev/zero";
    }
    void readersTakeOnlyRegularFiles() {
        QFETCH(QString, what);
        TempFolder t;
        const std::string fifo = t.path("pipe");
        QCOMPARE(::mkfifo(fifo.c_str(), 0644), 0);
        const std::string path = what == "pipe" ? fifo : what.toStdString();
        FileResult whole;
        FileResult start;
        // Starts with one byte in it, so finding it empty at the end shows that a refused read
        // clears the buffer.
        Bytes out{1};
        // The helper gets the pipe's path in both rows, even when the lambda reads the device.
        QVERIFY(returnsWithoutBlocking(fifo, [&] {
            whole = readWholeFile(path, out, ToneFileLimit);
            start = readFile(path, out, 110);
        }));
        QVERIFY(whole.notAFile && !whole);
        QVERIFY(start.notAFile && !start);
        QVERIFY(out.empty());
    }

    void wholeReadsStopAtTheLimit() {
        TempFolder t;
        Bytes out;
        // 20 MiB lie above the limit, so the read must fail and hand over nothing, not even a
        // first part.
        const std::string huge = sparseFile(t, "huge.syx", 20u << 20, {0xF7});
        FileResult r = readWholeFile(huge, out, ToneFileLimit);
        QCOMPARE(QString::fromStdString(fileErrorText(r)), QString("Error 27: File too large"));
        QVERIFY(out.empty());
        // A file of exactly the limit is still read whole; its last byte, 0xF7, shows that the
        // read got to the end.
        const std::string full = sparseFile(t, "full.syx", ToneFileLimit, {0xF7});
        QVERIFY(readWholeFile(full, out, ToneFileLimit));
        QCOMPARE(out.size(), ToneFileLimit);
        QCOMPARE(int(out.back()), 0xF7);
    }
};

// The class is visible only in this source, so the suite gets it through this function. The object
// has no parent, so the caller owns it.
QObject* kw::test::makeFileIoTest() {
    return new FileIoTest;
}

#include "test_file_io.moc"
