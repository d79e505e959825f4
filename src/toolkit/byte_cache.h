#pragma once

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <optional>
#include <utility>

// The one rule every cache of pictures and bytes follows: the least recently used entry leaves
// first, and the cache holds at most so many bytes. A thin layer over QCache, whose cost is an
// entry's size in bytes.
template <typename Key, typename T> class ByteCache {
public:
    explicit ByteCache(qsizetype maxBytes = 0)
        : m_cache(maxBytes)
    {
    }

    // The entry for key, made the most recently used; null if there is none.
    const T* find(const Key& key) const { return m_cache.object(key); }
    // Keeps value under key, counted as bytes, and returns it. An entry larger than the whole
    // cache is not kept; it is still returned, and lives until the next insert.
    const T& insert(const Key& key, T value, qsizetype bytes)
    {
        bytes = std::max<qsizetype>(1, bytes);
        if (bytes > m_cache.maxCost()) {
            m_cache.remove(key);
            return m_tooLarge.emplace(std::move(value));
        }
        auto* entry = new T(std::move(value));
        m_cache.insert(key, entry, bytes);
        return *entry;
    }
    void remove(const Key& key) { m_cache.remove(key); }
    void clear()
    {
        m_cache.clear();
        m_tooLarge.reset();
    }
    void setMaxBytes(qsizetype bytes) { m_cache.setMaxCost(bytes); }
    qsizetype maxBytes() const { return m_cache.maxCost(); }
    qsizetype bytes() const { return m_cache.totalCost(); }

private:
    QCache<Key, T> m_cache;
    std::optional<T> m_tooLarge;
};

// Bytes that a picture or a buffer holds.
inline qsizetype bytesOf(const QImage& image)
{
    return image.sizeInBytes();
}
inline qsizetype bytesOf(const QPixmap& pixmap)
{
    return qsizetype(pixmap.width()) * pixmap.height() * std::max(1, pixmap.depth() / 8);
}
inline qsizetype bytesOf(const QByteArray& bytes)
{
    return bytes.size();
}
