#include "art/artwork.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

namespace kw {

namespace {

QString resourcePath(const QString& name) {
    return QStringLiteral(":/art/%1.svg").arg(name);
}

struct CacheKey {
    QString name;
    QSize size;
    qreal dpr;
    bool operator==(const CacheKey& o) const {
        return name == o.name && size == o.size && qFuzzyCompare(dpr, o.dpr);
    }
};

size_t qHash(const CacheKey& k, size_t seed = 0) {
    return ::qHash(k.name, seed) ^ ::qHash(k.size.width() * 4099 + k.size.height(), seed) ^
           ::qHash(qRound(k.dpr * 100), seed);
}

// The picture at `pixels`, on a transparent ground. Runs on any thread: a
// QImage, not a QPixmap, and no text in the pictures.
QImage renderArt(const QString& name, QSize pixels) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath(name));
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    }
    return image;
}

QHash<CacheKey, QPixmap>& cache() {
    static QHash<CacheKey, QPixmap> pictures; // rendered pictures never change during a run
    return pictures;
}

// A picture being rendered on a thread of its own, or with others on one
// thread they share.
struct PendingRender {
    CacheKey key;
    QImage image;
    std::shared_ptr<QThread> thread;
    ~PendingRender() {
        if (thread)
            thread->wait();
    }
};

// The renders under way, few at a time. The application waits for them as
// it ends, before the toolkit goes.
std::vector<std::unique_ptr<PendingRender>>& pending() {
    static std::vector<std::unique_ptr<PendingRender>> renders;
    return renders;
}

auto findPending(const CacheKey& key) {
    return std::find_if(pending().begin(), pending().end(),
                        [&key](const auto& render) { return render->key == key; });
}

void waitForPendingRenders() {
    for (const auto& render : pending())
        render->thread->wait();
    pending().clear();
}

} // namespace

void prepareArtPixmap(const QString& name, QSize logicalSize, qreal devicePixelRatio) {
    prepareArtPixmaps({{name, logicalSize}}, devicePixelRatio);
}

void prepareArtPixmaps(const std::vector<std::pair<QString, QSize>>& pictures,
                       qreal devicePixelRatio) {
    std::vector<PendingRender*> renders; // each outlives the thread: it waits for it
    for (const auto& [name, logicalSize] : pictures) {
        const CacheKey key{name, logicalSize, devicePixelRatio};
        if (cache().contains(key) || findPending(key) != pending().end() ||
            std::any_of(renders.begin(), renders.end(),
                        [&key](const PendingRender* r) { return r->key == key; }))
            continue;
        auto render = std::make_unique<PendingRender>();
        render->key = key;
        renders.push_back(render.get());
        pending().push_back(std::move(render));
    }
    if (renders.empty())
        return;
    static const bool waitsAtExit = (qAddPostRoutine(waitForPendingRenders), true);
    Q_UNUSED(waitsAtExit);
    std::shared_ptr<QThread> thread(QThread::create([renders, devicePixelRatio] {
        for (PendingRender* r : renders)
            r->image = renderArt(r->key.name, r->key.size * devicePixelRatio);
    }));
    for (PendingRender* r : renders)
        r->thread = thread;
    thread->start();
}

bool hasArt(const QString& name) {
    return QFile::exists(resourcePath(name));
}

QPixmap artPixmap(const QString& name, QSize logicalSize, qreal devicePixelRatio) {
    const CacheKey key{name, logicalSize, devicePixelRatio};
    auto it = cache().constFind(key);
    if (it != cache().constEnd())
        return *it;

    QImage image;
    if (auto render = findPending(key); render != pending().end()) {
        (*render)->thread->wait();
        image = std::move((*render)->image);
        pending().erase(render);
    } else {
        image = renderArt(name, logicalSize * devicePixelRatio);
    }
    QPixmap pm = QPixmap::fromImage(std::move(image));
    pm.setDevicePixelRatio(devicePixelRatio);
    cache().insert(key, pm);
    return pm;
}

} // namespace kw
