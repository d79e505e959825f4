// Decoding a photograph in the app's process against decoding it in the confined decoder
// helper, side by side in one run: each format's median over many pictures, the helper's start
// (spawn to ready), and its resident memory. Prints "figure value" lines (bench/run.sh).
#include "decoder/decode_protocol.h"
#include "decoder/image_decoder.h"
#include "support/fixtures.h"
#include "toolkit/decoder_helpers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

namespace {
double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

void report(const char* figure, double value)
{
    std::printf("%s %.3f\n", figure, value);
}

// The resident memory of this process's children (the helpers), in KiB.
double childrenResidentKb()
{
    double total = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(QCoreApplication::applicationPid());
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks + QLatin1Char('/') + task + QStringLiteral("/children"));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : children.readAll().split(' ')) {
            QFile status(QStringLiteral("/proc/%1/status").arg(QString::fromLatin1(pid.trimmed())));
            if (pid.trimmed().isEmpty() || !status.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmRSS:"))
                    total += line.mid(6).trimmed().split(' ').first().toDouble();
            }
        }
    }
    return total;
}
} // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    installDecoderSettings();
    DecoderHelpers::Settings settings;
    settings.program = QStringLiteral(TARVELO_DECODER_PROGRAM);
    settings.maxHelpers = 1;
    settings.picturesPerHelper = 1 << 30;
    const QList<DecodeTarget> card{{QSize(450, 300), DecodeTarget::Fit::Cover}};
    constexpr int kPictures = 200;

    DecoderHelpers helpers(settings);
    for (const char* format : {"JPG", "WEBP", "PNG"}) {
        const QByteArray bytes = Fixtures::encodedImage(QSize(1200, 800), format);
        QList<double> here;
        QList<double> confined;
        helpers.decode(DecoderWire::Source::Photograph, bytes, card, {}); // started, warm
        for (int i = 0; i < kPictures; ++i) {
            QElapsedTimer clock;
            clock.start();
            const bool inProcess = decodePhoto(bytes, card).ok();
            here.append(clock.nsecsElapsed() / 1e6);
            clock.restart();
            const bool throughHelper =
                helpers.decode(DecoderWire::Source::Photograph, bytes, card, {}).ok();
            confined.append(clock.nsecsElapsed() / 1e6);
            if (!inProcess || !throughHelper) {
                std::fprintf(stderr, "a %s photograph failed to decode\n", format);
                return 1;
            }
        }
        const QByteArray name = QByteArray(format).toLower();
        report(("decode_" + name + "_in_process_ms").constData(), median(here));
        report(("decode_" + name + "_confined_ms").constData(), median(confined));
    }
    report("helper_resident_kb", childrenResidentKb());

    // A helper's start: a new pool's first picture, less that picture's decode in a warm one.
    const QByteArray jpeg = Fixtures::encodedImage(QSize(64, 48), "JPG");
    QList<double> starts;
    for (int i = 0; i < 20; ++i) {
        DecoderHelpers fresh(settings);
        QElapsedTimer clock;
        clock.start();
        fresh.decode(DecoderWire::Source::Photograph, jpeg, {}, {});
        const double first = clock.nsecsElapsed() / 1e6;
        clock.restart();
        fresh.decode(DecoderWire::Source::Photograph, jpeg, {}, {});
        starts.append(first - clock.nsecsElapsed() / 1e6);
    }
    report("helper_start_ms", median(starts));
    return 0;
}
