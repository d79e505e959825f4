#include "services/windows_file_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

#include <shobjidl.h>
#include <windows.h>

namespace {
// The dialog's settings, copied for its thread.
struct DialogSpec {
    std::wstring title;
    std::vector<std::pair<std::wstring, std::wstring>> types; // label, "*.jpg;*.png"
    HWND owner = nullptr;
};

DialogSpec specFor(const FileOpenRequest& request, HWND owner)
{
    DialogSpec spec;
    spec.title = request.title.toStdWString();
    for (const FileOpenRequest::Filter& filter : request.filters) {
        QStringList patterns;
        for (const QString& extension : filter.extensions)
            patterns << QStringLiteral("*.") + extension; // Windows tells no letter case apart
        spec.types.emplace_back(filter.label.toStdWString(),
                                patterns.join(QLatin1Char(';')).toStdWString());
    }
    spec.owner = owner;
    return spec;
}

// Shows the dialog and waits for it, on the calling thread; the chosen file, if any.
std::optional<QString> showDialog(const DialogSpec& spec)
{
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog))))
        return std::nullopt;
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_FILEMUSTEXIST | FOS_PATHMUSTEXIST | FOS_FORCEFILESYSTEM |
                       FOS_NOCHANGEDIR);
    std::vector<COMDLG_FILTERSPEC> types;
    for (const auto& [label, patterns] : spec.types)
        types.push_back({label.c_str(), patterns.c_str()});
    if (!types.empty())
        dialog->SetFileTypes(UINT(types.size()), types.data());
    if (!spec.title.empty())
        dialog->SetTitle(spec.title.c_str());

    std::optional<QString> chosen;
    IShellItem* item = nullptr;
    if (SUCCEEDED(dialog->Show(spec.owner)) && SUCCEEDED(dialog->GetResult(&item))) {
        PWSTR path = nullptr;
        if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            chosen = QDir::fromNativeSeparators(QString::fromWCharArray(path));
            CoTaskMemFree(path);
        }
        item->Release();
    }
    dialog->Release();
    return chosen;
}

// The one thread that shows the file dialogs, from the first request to the app's end, in one
// COM apartment. (Wine gives each new apartment an RPC endpoint of its own and never takes it
// back; past 63 its RPC server thread stops waiting on them, and the next apartment's dialog
// waits for ever while it is built, the window disabled under it. A thread per dialog met that
// after some sixty dialogs.)
class DialogThread final : public QThread {
public:
    static DialogThread& instance()
    {
        static DialogThread* thread = [] {
            auto* made = new DialogThread;
            made->start();
            // Ended before the application object goes; never deleted while it still runs.
            qAddPostRoutine([] { DialogThread::instance().end(); });
            return made;
        }();
        return *thread;
    }

    // Shows the dialog on this thread; then done runs on the UI thread with its answer.
    void show(DialogSpec spec, std::function<void(const std::optional<QString>&)> done)
    {
        m_closing = false;
        QMetaObject::invokeMethod(
            &m_worker,
            [this, spec = std::move(spec), done = std::move(done)] {
                std::optional<QString> chosen;
                if (!m_closing)
                    chosen = showDialog(spec);
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [done, chosen] { done(chosen); },
                    Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }

    // Closes the dialog shown, as its close box would, and any message over it; the dialog on
    // its way, if it is not shown yet, is not shown at all.
    void close()
    {
        m_closing = true;
        const DWORD thread = m_threadId.load();
        if (!thread)
            return;
        EnumThreadWindows(
            thread,
            [](HWND window, LPARAM) -> BOOL {
                if (IsWindowVisible(window))
                    PostMessageW(window, WM_CLOSE, 0, 0);
                return TRUE;
            },
            0);
    }

protected:
    void run() override
    {
        m_threadId = GetCurrentThreadId();
        const HRESULT com =
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        exec(); // pumps the window messages an apartment of this kind needs
        if (SUCCEEDED(com))
            CoUninitialize();
    }

private:
    DialogThread() { m_worker.moveToThread(this); }

    // At exit: a dialog still shown is closed; one that does not end in 2 s is left to the
    // process's end, with this thread.
    void end()
    {
        quit();
        for (int tries = 0; tries < 40; ++tries) {
            close();
            if (wait(50)) {
                delete this;
                return;
            }
        }
    }

    QObject m_worker; // lives on this thread: what is invoked on it runs here
    std::atomic<DWORD> m_threadId = 0;
    std::atomic<bool> m_closing = false;
};
} // namespace

void WindowsFileSelector::open(const FileOpenRequest& request, QWidget* context, FileAnswer answer)
{
    static bool shown = false; // the UI thread's
    if (shown) {
        answer(std::nullopt);
        return;
    }
    shown = true;
    DialogThread& thread = DialogThread::instance();
    // Once context has gone, the dialog is closed, again every 50 ms until it has answered:
    // Windows takes a moment to build one, and a dialog still on its way has no window to close.
    auto* closer = new QTimer;
    closer->setInterval(50);
    QObject::connect(closer, &QTimer::timeout, closer, [&thread] { thread.close(); });
    QObject::connect(context, &QObject::destroyed, closer, [closer, &thread] {
        thread.close();
        closer->start();
    });
    thread.show(specFor(request, HWND(context->window()->winId())),
                [asker = QPointer<QWidget>(context), answer = std::move(answer),
                 closer](const std::optional<QString>& path) {
                    shown = false;
                    delete closer;
                    if (asker)
                        answer(path);
                });
}
