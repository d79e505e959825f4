#include "services/windows_file_dialog.h"

#include <QDir>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <atomic>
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

class DialogThread : public QThread {
    Q_OBJECT

public:
    explicit DialogThread(DialogSpec spec)
        : m_spec(std::move(spec))
    {
    }

    // Closes the dialog as its close box would, and any message over it; a dialog still on its
    // way (Windows takes a moment to build one) is not shown, or closed as soon as it is.
    void close()
    {
        m_closing = true;
        closeWindows();
        if (!m_closeTimer && isRunning())
            m_closeTimer = startTimer(50);
    }

Q_SIGNALS:
    void answered(const std::optional<QString>& path);

protected:
    void run() override
    {
        m_threadId = GetCurrentThreadId();
        const HRESULT com =
            CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
        std::optional<QString> chosen;
        if (!m_closing)
            chosen = showDialog(m_spec);
        if (SUCCEEDED(com))
            CoUninitialize();
        m_threadId = 0;
        Q_EMIT answered(chosen);
    }

    void timerEvent(QTimerEvent*) override { closeWindows(); }

private:
    void closeWindows() const
    {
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

    const DialogSpec m_spec;
    std::atomic<DWORD> m_threadId = 0;
    std::atomic<bool> m_closing = false;
    int m_closeTimer = 0; // the UI thread's: closeWindows() again until the thread ends
};

QPointer<DialogThread>& shownDialog()
{
    static QPointer<DialogThread> thread;
    return thread;
}
} // namespace

void WindowsFileSelector::open(const FileOpenRequest& request, QWidget* context, FileAnswer answer)
{
    if (shownDialog()) {
        answer(std::nullopt);
        return;
    }
    auto* thread = new DialogThread(specFor(request, HWND(context->window()->winId())));
    shownDialog() = thread;
    // Queued from the dialog's thread; not delivered once context has gone.
    QObject::connect(thread, &DialogThread::answered, context, std::move(answer));
    QObject::connect(context, &QObject::destroyed, thread, &DialogThread::close);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

#include "windows_file_dialog.moc"
