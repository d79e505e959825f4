#include "decoder/decode_protocol.h"
#include "decoder/image_decoder.h"
#include "support/fixtures.h"
#include "toolkit/decoder_helpers.h"
#include "toolkit/toolkit.h"

#include <QApplication>
#include <QTest>

#include <future>

using DecoderWire::Source;

// The decoder helper as the loader uses it: pictures decoded in a confined process come back as
// this process would have decoded them; a helper that misbehaves in any way a taken-over one
// could costs its picture, with a reason, and never the next one.
class TestDecoderHelpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void decodesAsThisProcessWould_data();
    void decodesAsThisProcessWould();
    void aTopDownBmpShowsTheRightWayUp();
    void confinesItselfBeforeItDecodes();
    void refusesWhatTheReadersMayNotSee_data();
    void refusesWhatTheReadersMayNotSee();
    void aHelperThatMisbehavesCostsOnlyItsPicture_data();
    void aHelperThatMisbehavesCostsOnlyItsPicture();
    void manyThreadsShareAFewHelpers();
    void stoppingEndsTheExchangesUnderWay();
    void aHelperThatCannotStartSaysWhy();

private:
    static DecoderHelpers::Settings settings(const char* program);
    QByteArray m_jpeg;
};

void TestDecoderHelpers::initTestCase()
{
    Toolkit::install(*qApp);
    m_jpeg = Fixtures::encodedImage(QSize(640, 480), "JPG");
}

DecoderHelpers::Settings TestDecoderHelpers::settings(const char* program)
{
    DecoderHelpers::Settings settings;
    settings.program = QString::fromUtf8(program);
    return settings;
}

void TestDecoderHelpers::decodesAsThisProcessWould_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Source>("source");
    QTest::addColumn<QList<DecodeTarget>>("targets");

    const QList<DecodeTarget> card{{QSize(300, 200), DecodeTarget::Fit::Cover}};
    const QList<DecodeTarget> whole{};
    const QSize size(640, 480);
    QTest::newRow("jpeg photograph")
        << Fixtures::encodedImage(size, "JPG") << Source::Photograph << card;
    QTest::newRow("png photograph")
        << Fixtures::encodedImage(size, "PNG") << Source::Photograph << card;
    QTest::newRow("webp photograph")
        << Fixtures::encodedImage(size, "WEBP") << Source::Photograph << card;
    QTest::newRow("gif photograph") << Fixtures::solidGif(size) << Source::Photograph << card;
    QTest::newRow("png at full size")
        << Fixtures::encodedImage(size, "PNG") << Source::Photograph << whole;
    QTest::newRow("two targets") << Fixtures::encodedImage(size, "JPG") << Source::Photograph
                                 << QList<DecodeTarget>{
                                        {QSize(100, 100), DecodeTarget::Fit::Cover},
                                        {QSize(500, 100), DecodeTarget::Fit::Contain}};
    QTest::newRow("picked bmp") << Fixtures::encodedImage(size, "BMP") << Source::PickedFile
                                << card;
    QTest::newRow("picked top-down bmp")
        << Fixtures::topDownBmp(size) << Source::PickedFile << card;
    QTest::newRow("picked tiff") << Fixtures::encodedImage(size, "TIFF") << Source::PickedFile
                                 << card;
}

void TestDecoderHelpers::decodesAsThisProcessWould()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Source, source);
    QFETCH(QList<DecodeTarget>, targets);
    DecoderHelpers helpers(settings(TARVELO_DECODER_PROGRAM));
    const DecodeResult confined = helpers.decode(source, bytes, targets, {});
    const DecodeResult here = source == Source::Photograph ? decodePhoto(bytes, targets)
                                                           : decodePickedFile(bytes, targets);
    QVERIFY2(confined.ok(), qPrintable(confined.error));
    QVERIFY(here.ok());
    QCOMPARE(confined.sourceSize, QSize(640, 480));
    QCOMPARE(confined.sourceSize, here.sourceSize);
    QCOMPARE(confined.image, DecoderWire::shippedFormat(here.image));
}

// A BMP stored top-down (a negative height in its header) is a valid picture that Qt reads:
// shown the way up it was stored, at its size.
void TestDecoderHelpers::aTopDownBmpShowsTheRightWayUp()
{
    DecoderHelpers helpers(settings(TARVELO_DECODER_PROGRAM));
    const QSize size(64, 48);
    const DecodeResult result =
        helpers.decode(Source::PickedFile, Fixtures::topDownBmp(size), {}, {});
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(result.sourceSize, size);
    QCOMPARE(result.image.convertToFormat(QImage::Format_RGB32),
             Fixtures::pattern(size, QColor(0x3a, 0x7b, 0xd5)));
}

void TestDecoderHelpers::confinesItselfBeforeItDecodes()
{
    DecoderHelpers helpers(settings(TARVELO_FAULTY_DECODER_PROGRAM));
    // Each forbidden call, from inside the confinement a real picture is decoded in: the
    // filter ends the process before the call returns.
    for (const char* call : {"open", "socket", "execve", "ptrace", "mprotect-exec"}) {
        const DecodeResult result =
            helpers.decode(Source::Photograph, QByteArray("tarvelo-fault:") + call, {}, {});
        QCOMPARE(result.error,
                 QStringLiteral("the decoder stopped: a forbidden system call (SIGSYS)"));
    }
    const DecodeResult after = helpers.decode(Source::Photograph, m_jpeg, {}, {});
    QVERIFY2(after.ok(), qPrintable(after.error));
    const DecoderHelpers::Layers layers = helpers.lastLayers();
    qInfo("beyond the filter: %s network namespace, Landlock ABI %d",
          layers.networkNamespace ? "an empty" : "no", layers.landlockAbi);
}

void TestDecoderHelpers::refusesWhatTheReadersMayNotSee_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Source>("source");
    QTest::addColumn<QString>("reason");

    const QSize size(64, 48);
    QTest::newRow("a tiff photograph") << Fixtures::encodedImage(size, "TIFF") << Source::Photograph
                                       << QStringLiteral("not a photograph format: TIFF");
    QTest::newRow("a picked svg") << QByteArray("<svg xmlns='http://www.w3.org/2000/svg'/>")
                                  << Source::PickedFile
                                  << QStringLiteral("not a picture format: SVG");
    QTest::newRow("a picked xpm") << QByteArray("/* XPM */\nstatic char* x[] = {};")
                                  << Source::PickedFile
                                  << QStringLiteral("not a picture format: XPM");
    QTest::newRow("nothing") << QByteArray() << Source::PickedFile
                             << QStringLiteral("not a picture format: an unknown format");
}

void TestDecoderHelpers::refusesWhatTheReadersMayNotSee()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Source, source);
    QFETCH(QString, reason);
    DecoderHelpers helpers(settings(TARVELO_DECODER_PROGRAM));
    QCOMPARE(helpers.decode(source, bytes, {}, {}).error, reason);
}

void TestDecoderHelpers::aHelperThatMisbehavesCostsOnlyItsPicture_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QString>("reason");

#ifdef TARVELO_SANITIZED
    // The sanitizers report a crash with calls the filter forbids: the filter ends it first.
    const QString crashed = QStringLiteral("the decoder stopped: a forbidden system call (SIGSYS)");
    const QString aborted = crashed;
    // And AddressSanitizer's shadow memory leaves no room for an address-space limit: the
    // deadline ends an allocation without end.
    const QString exhausted = QStringLiteral("the decoder stopped: no answer in 1 s");
#else
    const QString crashed = QStringLiteral("the decoder stopped: a memory fault (SIGSEGV)");
    const QString aborted = QStringLiteral("the decoder stopped: it aborted (SIGABRT)");
    const QString exhausted = QStringLiteral("the decoder ran out of memory");
#endif
    QTest::newRow("crashes") << QByteArray("crash") << crashed;
    QTest::newRow("aborts") << QByteArray("abort") << aborted;
    QTest::newRow("hangs") << QByteArray("hang")
                           << QStringLiteral("the decoder stopped: no answer in 1 s");
    QTest::newRow("allocates without end") << QByteArray("allocate") << exhausted;
    QTest::newRow("a short answer")
        << QByteArray("short")
        << QStringLiteral("the decoder's answer was refused: not an outcome");
    QTest::newRow("an oversized answer")
        << QByteArray("oversized")
        << QStringLiteral("the decoder's answer was refused: not an outcome");
    QTest::newRow("a picture larger than asked for")
        << QByteArray("larger-than-asked")
        << QStringLiteral("the decoder's answer was refused: a picture of 600 x 600 pixels where "
                          "at most 301 x 301 are needed");
    QTest::newRow("lines shorter than the format's")
        << QByteArray("bad-stride")
        << QStringLiteral("the decoder's answer was refused: 4 bytes per line where the format "
                          "has 40");
}

void TestDecoderHelpers::aHelperThatMisbehavesCostsOnlyItsPicture()
{
    QFETCH(QByteArray, fault);
    QFETCH(QString, reason);
    DecoderHelpers::Settings faulty = settings(TARVELO_FAULTY_DECODER_PROGRAM);
    faulty.maxHelpers = 1; // the next picture must go to a new helper, not to a second one
    faulty.photoDeadlineMs = 1000;
    DecoderHelpers helpers(faulty);
    const DecodeResult first = helpers.decode(Source::Photograph, m_jpeg, {}, {});
    QVERIFY2(first.ok(), qPrintable(first.error));
    const DecodeResult failed = helpers.decode(Source::Photograph, "tarvelo-fault:" + fault,
                                               {{QSize(300, 300), DecodeTarget::Fit::Cover}}, {});
    QCOMPARE(failed.error, reason);
    QVERIFY(failed.image.isNull());
    const DecodeResult next = helpers.decode(Source::Photograph, m_jpeg, {}, {});
    QVERIFY2(next.ok(), qPrintable(next.error));
    QCOMPARE(next.image.size(), QSize(640, 480));
}

void TestDecoderHelpers::manyThreadsShareAFewHelpers()
{
    DecoderHelpers::Settings few = settings(TARVELO_DECODER_PROGRAM);
    few.maxHelpers = 2;
    few.picturesPerHelper = 3; // replaced along the way, under load
    DecoderHelpers helpers(few);
    const QList<DecodeTarget> card{{QSize(160, 120), DecodeTarget::Fit::Cover}};
    const DecodeResult expected = decodePhoto(m_jpeg, card);
    std::vector<std::future<DecodeResult>> results;
    for (int i = 0; i < 12; ++i) {
        results.push_back(std::async(std::launch::async, [&] {
            return helpers.decode(Source::Photograph, m_jpeg, card, {});
        }));
    }
    for (auto& result : results) {
        const DecodeResult got = result.get();
        QVERIFY2(got.ok(), qPrintable(got.error));
        QCOMPARE(got.image, DecoderWire::shippedFormat(expected.image));
    }
}

// When the app quits, a picture being decoded fails at once: nothing waits for a deadline.
void TestDecoderHelpers::stoppingEndsTheExchangesUnderWay()
{
    DecoderHelpers::Settings patient = settings(TARVELO_FAULTY_DECODER_PROGRAM);
    patient.photoDeadlineMs = 600000;
    DecoderHelpers helpers(patient);
    QVERIFY(helpers.decode(Source::Photograph, m_jpeg, {}, {}).ok()); // one helper ready
    auto hung = std::async(std::launch::async, [&] {
        return helpers.decode(Source::Photograph, "tarvelo-fault:hang", {}, {});
    });
    QTest::qWait(200);
    helpers.stopAll();
    QTRY_VERIFY_WITH_TIMEOUT(hung.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
                             30000);
    QCOMPARE(hung.get().error, QStringLiteral("the decoder stopped: killed (SIGKILL)"));
    QCOMPARE(helpers.decode(Source::Photograph, m_jpeg, {}, {}).error,
             QStringLiteral("the decoder stopped: the app is quitting"));
}

void TestDecoderHelpers::aHelperThatCannotStartSaysWhy()
{
    DecoderHelpers missing(settings("/nonexistent/tarvelo-decoder"));
    QCOMPARE(missing.decode(Source::Photograph, m_jpeg, {}, {}).error,
             QStringLiteral("the decoder could not start: No such file or directory"));
    DecoderHelpers none(DecoderHelpers::Settings{});
    QCOMPARE(none.decode(Source::Photograph, m_jpeg, {}, {}).error,
             QStringLiteral("the decoder could not start: it is not installed"));
}

QTEST_MAIN(TestDecoderHelpers)
#include "tst_decoder_helpers.moc"
