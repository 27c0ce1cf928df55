// Whole-file reads and atomic writes: existence, error texts, links,
// permissions, and failed writes that must leave the old file alone.
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_io.h"
#include "tests/files/suites.h"
#include "tests/support/file_fixtures.h"

using namespace kw;
using namespace kw::test;

class FileIoTest : public QObject {
    Q_OBJECT
private slots:
    void fileExistsOnlyForReadableFiles_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("exists");
        QTest::newRow("empty path tries nothing") << "" << true;
        QTest::newRow("file") << "file" << true;
        QTest::newRow("file with trailing separator") << "file/" << true;
        QTest::newRow("folder") << "folder" << false;
        QTest::newRow("folder with trailing separator") << "folder/" << false;
        QTest::newRow("root folder") << "/" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("unreadable file") << "locked" << false;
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
        std::string path = what.toStdString();
        if (!path.empty() && path != "/")
            path = t.path(path);
        AsOrdinaryUser user;
        QCOMPARE(File_Exists(path), exists);
    }

    void errorTextsNameTheFault_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty name") << ""
                                    << "Wrong filename!";
        QTest::newRow("folder name only") << "sub/"
                                          << "Wrong filename!";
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
        std::string path = target.isEmpty() ? std::string() : t.path(target.toStdString());
        FileResult r = writeFileAtomically(path, {1, 2, 3});
        QVERIFY(!r);
        QCOMPARE(QString::fromStdString(fileErrorText(r)), text);
    }

    void readErrorIsReported() {
        TempFolder t;
        std::string f = t.file("a.syx", {1});
        Bytes out;
        FileResult r = readFile(f + "/", out);
        QCOMPARE(QString::fromStdString(fileErrorText(r)), QString("Error 20: Not a directory"));
    }

    void readStopsAtTheLimit() {
        TempFolder t;
        std::string f = t.file("a", Bytes(300, 7));
        Bytes out;
        QVERIFY(readFile(f, out, 110));
        QCOMPARE(out.size(), size_t(110));
    }

    void writeThroughLinkKeepsLinkAndPermissions() {
        TempFolder t;
        std::string real = t.file("real.syx", Bytes(200, 9));
        ::chmod(real.c_str(), 0640);
        std::string link = t.path("link.syx");
        QCOMPARE(::symlink(real.c_str(), link.c_str()), 0);
        QVERIFY(writeFileAtomically(link, {1, 2, 3}));
        struct stat st {};
        QCOMPARE(::lstat(link.c_str(), &st), 0);
        QVERIFY(S_ISLNK(st.st_mode));
        QCOMPARE(readAll(real), (Bytes{1, 2, 3}));
        QCOMPARE(::stat(real.c_str(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0640);
    }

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

    void failedWriteLeavesOldFileAndNoTemporary_data() { saveFailureRows(); }
    void failedWriteLeavesOldFileAndNoTemporary() {
        QFETCH(bool, readOnlyFolder);
        QFETCH(QString, message);
        TempFolder t;
        std::string folder = t.folder("tones");
        const Bytes old(100, 0x55);
        std::string f = folder + "/a.syx";
        writeAll(f, old);
        FileResult r;
        runFailingSave(readOnlyFolder, folder, 50,
                       [&] { r = writeFileAtomically(f, Bytes(89, 1)); });
        QCOMPARE(QString::fromStdString(fileErrorText(r)), message);
        QCOMPARE(readAll(f), old);
        QCOMPARE(QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"a.syx"});
    }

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

    void displayUpperKeepsUtf8Intact() {
        // "é" is two bytes in UTF-8; only the ASCII letters change.
        QCOMPARE(displayUpper("/home/zoë/tön.syx"), std::string("/HOME/ZOë/TöN.SYX"));
        QVERIFY(samePathIgnoringCase("/Home/A.syx", "/home/a.SYX"));
        QVERIFY(!samePathIgnoringCase("/home/a.syx", "/home/a.syx "));
    }
};

QObject* kw::test::makeFileIoTest() {
    return new FileIoTest;
}

#include "test_file_io.moc"
