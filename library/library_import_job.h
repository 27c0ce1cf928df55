// An import running on a thread of its own, watched from the GUI thread:
// progress from a short timer, Cancel through the import's flag, the result
// as a signal once the thread has ended. The thread opens its own
// connection on the library file.
#pragma once

#include <QObject>
#include <QTimer>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "library/library_import.h"

namespace kw {

class LibraryImportJob : public QObject {
    Q_OBJECT
public:
    // How often the progress is looked at while the thread runs.
    static constexpr int PollMilliseconds = 20;

    LibraryImportJob(std::string libraryPath, std::vector<std::string> paths,
                     QObject* parent = nullptr);
    ~LibraryImportJob() override; // cancels and waits for the thread

    void start();
    void cancel();
    bool running() const { return thread_.joinable(); }
    const ImportResult& result() const { return result_; }

signals:
    void progress(qulonglong done, qulonglong total);
    void finished();

private:
    void poll();

    std::string libraryPath_;
    std::vector<std::string> paths_;
    ImportControl control_;
    ImportResult result_;
    std::atomic<bool> ended_{false};
    std::thread thread_;
    QTimer poll_;
};

} // namespace kw
