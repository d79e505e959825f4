#pragma once

#include "support/fake_services.h"
#include "support/https_server.h"

#include <QObject>
#include <QTemporaryDir>

#include <memory>

// The base of the suites that drive the app's screens: the toolkit installed and Qt's texts in
// Spanish, as main has them; a photo host that has every photograph the app asks for (where a
// TLS server can run), or none at all, so that every photograph fails at once and the screens
// are laid out as they are without them; and before each test, a fake picker registered, the
// loader's cache and downloads cleared. Its slots are the suites' fixture: a suite adds test
// functions, and a suite with more to set up calls the slot it extends.
class AppTest : public QObject {
    Q_OBJECT

public:
    enum class PhotoHost { ServesEveryPhotograph, None };
    explicit AppTest(PhotoHost host = PhotoHost::ServesEveryPhotograph)
        : m_host(host)
    {
    }

protected Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

protected:
    const PhotoHost m_host;
    TestCertificate m_certificate;
    std::unique_ptr<TestHttpsServer> m_server;
    QTemporaryDir m_dir;
    FakeImagePicker* m_picker = nullptr; // the current test's, registered
};
