#include "support/app_test.h"

#include "app/startup.h"
#include "services/file_selector.h"
#include "services/registry.h"
#include "support/fixtures.h"
#include "support/local_network.h"
#include "support/photo_faults.h"
#include "support/warning_test.h"
#include "toolkit/image_loader.h"
#include "toolkit/toolkit.h"

#include <QApplication>
#include <QTest>

void AppTest::initTestCase()
{
    Toolkit::install(*qApp);
    Fixtures::useBuiltDecoder();
    installQtTranslations();
    if (m_host == PhotoHost::None)
        return;
    m_certificate = makeCertificate();
    QVERIFY(!m_certificate.isNull());
}

void AppTest::cleanupTestCase()
{
    // Nothing may be on its way when the process ends.
    QTRY_VERIFY(ImageLoader::instance().isIdle());
}

void AppTest::init()
{
    // Any warning fails the test. QT_FATAL_WARNINGS says so too, except where a suite cannot
    // run with it (on the Windows platform under Wine, cmake/TarveloTest.cmake).
    QTest::failOnWarning(WarningTest::unexpected());
    auto picker = std::make_unique<FakeImagePicker>();
    m_picker = picker.get();
    Services::install(std::make_unique<DialogFileSelector>(), std::move(picker));
    ImageLoader& loader = ImageLoader::instance();
    // Downloads an earlier test left running must not count in this one: a new network
    // manager fails them at once (waiting for them took over 5 s on a loaded machine), and
    // each test has a photo host of its own, on a port of its own, so that a request of an
    // earlier test still on its way (a handshake not yet done) reaches none of this test's.
    // With no photo host, nothing listens on port 1: every photograph fails at once.
    m_server.reset();
    if (m_host == PhotoHost::ServesEveryPhotograph) {
        m_server = std::make_unique<TestHttpsServer>(m_certificate);
        // Where it cannot serve TLS (Wine, with no relay), it does not listen: photographs
        // fail at once there.
        if (tlsServerWorksHere())
            QVERIFY(m_server->listen());
        serveEveryPhotograph(*m_server);
    }
    loader.setNetworkAccess(
        m_server ? new LocalNetworkAccess(m_server->port(), {m_certificate.certificate})
                 : new LocalNetworkAccess(1, {}));
    loader.waitForIdle();
    QTRY_VERIFY_WITH_TIMEOUT(loader.isIdle(), 30000);
    loader.clearCache();
}

void AppTest::cleanup()
{
    Services::reset();
}
