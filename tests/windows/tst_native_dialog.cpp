// Windows' own file dialog, as the app opens it over a real window (the windows platform, not
// offscreen): opened and answered many times in a row, each request answered once, with the
// file typed or with nothing when cancelled; a request made while one is shown; the dialog
// closed with the widget that asked, and never shown once that widget has gone.
#include "services/windows_file_dialog.h"
#include "support/warning_test.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <windows.h>

namespace {
// The dialog Windows shows for this process, if any; with a title, only a dialog of that title.
HWND shownDialog(const QString& title = QString())
{
    struct Search {
        std::wstring title;
        HWND found = nullptr;
    } search{title.toStdWString()};
    EnumWindows(
        [](HWND hwnd, LPARAM param) -> BOOL {
            auto* search = reinterpret_cast<Search*>(param);
            DWORD process = 0;
            GetWindowThreadProcessId(hwnd, &process);
            wchar_t name[8] = {};
            GetClassNameW(hwnd, name, 8);
            if (process != GetCurrentProcessId() || !IsWindowVisible(hwnd) ||
                wcscmp(name, L"#32770") != 0)
                return TRUE;
            wchar_t title[64] = {};
            GetWindowTextW(hwnd, title, 64);
            if (!search->title.empty() && search->title != title)
                return TRUE;
            search->found = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The dialog's file name box: its first visible edit field.
HWND fileNameBox(HWND dialog)
{
    HWND found = nullptr;
    EnumChildWindows(
        dialog,
        [](HWND hwnd, LPARAM param) -> BOOL {
            wchar_t name[8] = {};
            GetClassNameW(hwnd, name, 8);
            if (!IsWindowVisible(hwnd) || _wcsicmp(name, L"Edit") != 0)
                return TRUE;
            *reinterpret_cast<HWND*>(param) = hwnd;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// Makes the request once the dialog of an earlier one has ended (until then a request is answered
// at once, with nothing): true once a dialog of its own is on its way, within 10 s.
bool openWhenIdle(WindowsFileSelector& selector, const FileOpenRequest& request, QWidget* context,
                  FileAnswer answer)
{
    for (QDeadlineTimer deadline(10000); !deadline.hasExpired(); QTest::qWait(50)) {
        auto asking = std::make_shared<bool>(true);
        bool refused = false;
        selector.open(request, context,
                      [asking, &refused, answer](const std::optional<QString>& path) {
                          if (*asking)
                              refused = true;
                          else
                              answer(path);
                      });
        *asking = false;
        if (!refused)
            return true;
    }
    return false;
}

// Answers the next dialog Windows shows, as a user would, from a timer on this thread (the
// dialog runs on a thread of its own).
class Answerer : public QObject {
public:
    // Answers only dialogs of this title (empty: any).
    explicit Answerer(const QString& title = QString())
        : m_title(title)
    {
    }

    // What to answer the next dialog with: a path typed into it, or (empty) Cancel; or nothing
    // at all. onShown runs first, while the dialog is shown.
    void answerNext(const QString& path, std::function<void()> onShown = {})
    {
        m_reply = true;
        m_path = path;
        m_onShown = std::move(onShown);
        m_waiting = true;
        if (!m_timer)
            m_timer = startTimer(20);
    }
    void onlyWatchNext(std::function<void()> onShown)
    {
        answerNext(QString(), std::move(onShown));
        m_reply = false;
    }

protected:
    void timerEvent(QTimerEvent*) override
    {
        const HWND dialog = shownDialog(m_title);
        if (!m_waiting || !dialog) {
            m_seen = 0;
            return;
        }
        if (++m_seen < 10)
            return; // answered after a moment, as a user would
        m_waiting = false;
        if (m_onShown)
            m_onShown();
        if (!m_reply)
            return;
        if (m_path.isEmpty()) {
            PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            return;
        }
        const std::wstring path = QDir::toNativeSeparators(m_path).toStdWString();
        SendMessageW(fileNameBox(dialog), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }

private:
    const QString m_title;
    bool m_reply = true;
    QString m_path;
    std::function<void()> m_onShown;
    bool m_waiting = false;
    int m_seen = 0;
    int m_timer = 0;
};
} // namespace

class TestNativeDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // Any warning fails the test (this suite runs without QT_FATAL_WARNINGS under Wine).
    void init() { QTest::failOnWarning(WarningTest::unexpected()); }
    void answersEachOfManyRequestsOnce();
    void aRequestWhileOneIsShownIsAnsweredWithNothing();
    void theDialogClosesWithItsAsker();
    void noDialogOutlivesAnAskerGoneBeforeItShows();

private:
    QTemporaryDir m_dir;
    QString m_picture;
    QWidget m_window;
    const FileOpenRequest m_request{QStringLiteral("Elegir foto"),
                                    {{QStringLiteral("Imágenes"), {QStringLiteral("png")}}}};
};

void TestNativeDialog::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("windows"));
    m_picture = m_dir.filePath(QStringLiteral("foto.png"));
    QFile file(m_picture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG\r\n\x1a\n");
    file.close();
    m_window.resize(640, 480);
    m_window.show();
    m_window.activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window));
}

// Each answer comes once, from the dialog's thread to this one, and the next request finds no
// dialog left over. Seventy in a row: under Wine a process could not build the 64th dialog when
// each came on a thread of its own.
void TestNativeDialog::answersEachOfManyRequestsOnce()
{
    WindowsFileSelector selector;
    Answerer answerer;
    for (int round = 0; round < 70; ++round) {
        const bool choose = round % 3 == 2;
        QList<std::optional<QString>> answers;
        answerer.answerNext(choose ? m_picture : QString());
        selector.open(m_request, &m_window,
                      [&answers](const std::optional<QString>& path) { answers.append(path); });
        QTRY_VERIFY2_WITH_TIMEOUT(answers.size() == 1, qPrintable(QString::number(round)), 10000);
        if (choose) {
            QVERIFY2(answers.constFirst(), qPrintable(QString::number(round)));
            QCOMPARE(QDir::cleanPath(*answers.constFirst()), QDir::cleanPath(m_picture));
        } else {
            QVERIFY2(!answers.constFirst(), qPrintable(answers.constFirst().value_or(QString())));
        }
        QTRY_VERIFY(!shownDialog());
        QCOMPARE(answers.size(), 1);
    }
}

void TestNativeDialog::aRequestWhileOneIsShownIsAnsweredWithNothing()
{
    WindowsFileSelector selector;
    Answerer answerer;
    QList<std::optional<QString>> first;
    QList<std::optional<QString>> second;
    answerer.answerNext(m_picture, [&] {
        selector.open(m_request, &m_window,
                      [&second](const std::optional<QString>& path) { second.append(path); });
    });
    selector.open(m_request, &m_window,
                  [&first](const std::optional<QString>& path) { first.append(path); });
    QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, 10000);
    QVERIFY(first.constFirst());
    QCOMPARE(second.size(), 1);
    QVERIFY(!second.constFirst());
    QTRY_VERIFY(!shownDialog());
}

void TestNativeDialog::theDialogClosesWithItsAsker()
{
    WindowsFileSelector selector;
    Answerer answerer;
    auto* asker = new QWidget(&m_window);
    bool shown = false;
    // Gone while the dialog is shown, which nobody answers.
    answerer.onlyWatchNext([&] {
        shown = true;
        delete asker;
    });
    int answers = 0;
    selector.open(m_request, asker, [&answers](const std::optional<QString>&) { ++answers; });
    QTRY_VERIFY_WITH_TIMEOUT(shown, 10000);
    QTRY_VERIFY(!shownDialog());
    // A request after it is shown a dialog of its own (the one before has ended).
    answerer.answerNext(QString());
    int later = 0;
    selector.open(m_request, &m_window, [&later](const std::optional<QString>& path) {
        QVERIFY(!path);
        ++later;
    });
    QTRY_COMPARE_WITH_TIMEOUT(later, 1, 10000);
    QCOMPARE(answers, 0);
}

// Gone while Windows still builds its dialog (a user who goes Back at once): the dialog must not
// then show over whatever screen is there, holding the window, with nobody to hear its answer.
void TestNativeDialog::noDialogOutlivesAnAskerGoneBeforeItShows()
{
    WindowsFileSelector selector;
    auto* asker = new QWidget(&m_window);
    int answers = 0;
    QVERIFY(openWhenIdle(selector, m_request, asker,
                         [&answers](const std::optional<QString>&) { ++answers; }));
    delete asker;

    // The next request, under a title of its own, waits for the first dialog's thread to end;
    // then its own dialog shows and is answered.
    const FileOpenRequest next{QStringLiteral("Otra foto"), m_request.filters};
    Answerer answerer(next.title);
    answerer.answerNext(m_picture);
    QList<std::optional<QString>> later;
    QVERIFY(openWhenIdle(selector, next, &m_window,
                         [&later](const std::optional<QString>& path) { later.append(path); }));
    QTRY_COMPARE_WITH_TIMEOUT(later.size(), 1, 10000);
    QVERIFY(later.constFirst());
    QCOMPARE(QDir::cleanPath(*later.constFirst()), QDir::cleanPath(m_picture));
    QTRY_VERIFY(!shownDialog());
    QVERIFY(IsWindowEnabled(HWND(m_window.winId())));
    QCOMPARE(answers, 0);
}

QTEST_MAIN(TestNativeDialog)
#include "tst_native_dialog.moc"
