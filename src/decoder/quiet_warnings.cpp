#include "decoder/quiet_warnings.h"

#include <QLoggingCategory>
#include <QMutex>

namespace {
QMutex mutex;
QByteArrayList quieted;
QLoggingCategory::CategoryFilter previousFilter = nullptr;
bool installed = false;

void filter(QLoggingCategory* category)
{
    if (previousFilter)
        previousFilter(category);
    const QMutexLocker lock(&mutex);
    for (const QByteArray& prefix : std::as_const(quieted)) {
        if (qstrncmp(category->categoryName(), prefix.constData(), size_t(prefix.size())) == 0)
            category->setEnabled(QtWarningMsg, false);
    }
}
} // namespace

void quietWarnings(const QByteArrayList& prefixes)
{
    {
        const QMutexLocker lock(&mutex);
        quieted += prefixes;
    }
    // Installing a filter applies it to every category made so far; the first time, it also
    // takes over from the filter before it, which it keeps calling.
    if (!installed) {
        previousFilter = QLoggingCategory::installFilter(filter);
        installed = true;
    } else {
        QLoggingCategory::installFilter(previousFilter);
        QLoggingCategory::installFilter(filter);
    }
}
