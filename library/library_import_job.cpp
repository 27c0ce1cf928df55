/*
 * Runs one import on a worker thread and reports it to the GUI thread by polling: start() launches
 * the thread and the timer, poll() relays the counters, and once ended_ is set it joins the thread
 * and emits finished(). The worker writes result_ without a lock, so it may be read only after
 * that.
 */
#include "library/library_import_job.h"

namespace kw {

LibraryImportJob::LibraryImportJob(std::string libraryPath, std::vector<std::string> paths,
                                   QObject* parent)
    : QObject(parent), libraryPath_(std::move(libraryPath)), paths_(std::move(paths)) {
    poll_.setInterval(PollMilliseconds);
    connect(&poll_, &QTimer::timeout, this, &LibraryImportJob::poll);
}

LibraryImportJob::~LibraryImportJob() {
    control_.cancel = true;
    if (thread_.joinable())
        thread_.join();
}

void LibraryImportJob::start() {
    if (thread_.joinable())
        return;
    thread_ = std::thread([this] {
        LibraryOpenError error;
        std::string message;
        // A writer in another program may hold the file a while: the thread
        // waits for it, the window does not.
        auto store = LibraryStore::open(libraryPath_, 5000, &error, &message);
        if (!store) {
            result_.busy = error == LibraryOpenError::Busy;
            result_.error = result_.busy ? std::string() : message;
        } else {
            result_ = importTones(*store, paths_, control_);
        }
        ended_ = true;
    });
    poll_.start();
}

void LibraryImportJob::cancel() {
    control_.cancel = true;
}

void LibraryImportJob::poll() {
    emit progress(control_.done.load(), control_.total.load());
    if (!ended_)
        return;
    poll_.stop();
    // Joined before the signal, so a slot on finished() sees running() false and a complete
    // result().
    thread_.join();
    emit finished();
}

} // namespace kw
