// Built without the suites' precompiled header: the plugin macros must see QT_STATICPLUGIN.
#define QT_STATICPLUGIN

#include "toolkit/reader_spy.h"

#include <QImageIOPlugin>
#include <QtPlugin>

#include <atomic>

namespace {
// Atomic: pictures are decoded on pool threads while the test's thread reads the count.
std::atomic<int> probes = 0;
} // namespace

class ReaderSpy : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "reader_spy.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override
    {
        // An empty format with a device is a question about content; questions about a named
        // format are not counted.
        if (device && format.isEmpty())
            ++probes;
        // Claims nothing, so Qt moves on to the other readers and does not need create().
        return {};
    }
    QImageIOHandler* create(QIODevice*, const QByteArray&) const override { return nullptr; }
};

Q_IMPORT_PLUGIN(ReaderSpy)

int readerProbes()
{
    return probes;
}

#include "reader_spy.moc"
