#include "art/artwork.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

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

} // namespace

bool hasArt(const QString& name) {
    return QFile::exists(resourcePath(name));
}

QPixmap artPixmap(const QString& name, QSize logicalSize, qreal devicePixelRatio) {
    static QHash<CacheKey, QPixmap> cache; // rendered pictures never change during a run
    CacheKey key{name, logicalSize, devicePixelRatio};
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;

    QPixmap pm(logicalSize * devicePixelRatio);
    pm.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath(name));
    if (renderer.isValid()) {
        QPainter painter(&pm);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pm.size())));
    }
    pm.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, pm);
    return pm;
}

} // namespace kw
