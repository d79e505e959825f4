#include "services/file_selector.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>

namespace {
// On file systems that tell case apart, *.jpg would hide IMG_0001.JPG: spell each letter
// as a [xX] class. The dialog then shows only the filter's label.
bool caseSensitiveFileNames()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return false;
#else
    return true;
#endif
}

QString anyCase(const QString& extension)
{
    QString pattern;
    for (const QChar c : extension) {
        if (c.isLetter() && c.toLower() != c.toUpper())
            pattern += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            pattern += c;
    }
    return pattern;
}
} // namespace

QStringList DialogFileSelector::nameFilters(const FileOpenRequest& request)
{
    QStringList filters;
    for (const FileOpenRequest::Filter& filter : request.filters) {
        QStringList patterns;
        for (const QString& extension : filter.extensions)
            patterns << QStringLiteral("*.") +
                            (caseSensitiveFileNames() ? anyCase(extension) : extension);
        filters << QStringLiteral("%1 (%2)").arg(filter.label, patterns.join(QLatin1Char(' ')));
    }
    return filters;
}

QFileDialog* DialogFileSelector::makeDialog(const FileOpenRequest& request, QWidget* parent)
{
    auto* dialog = new QFileDialog(parent, request.title);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(nameFilters(request));
    if (caseSensitiveFileNames())
        dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setWindowModality(Qt::WindowModal);
    return dialog;
}

void DialogFileSelector::open(const FileOpenRequest& request, QWidget* context, FileAnswer answer)
{
    if (QGuiApplication::platformName() == QLatin1String("windows")) {
        openWindowsDialog(request, context, std::move(answer));
        return;
    }
    // Parented to the asking widget: if it goes, the dialog goes with it and never answers.
    QFileDialog* dialog = makeDialog(request, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [answer, answered](const QString& path) {
                         *answered = true;
                         answer(path);
                     });
    QObject::connect(dialog, &QFileDialog::rejected, dialog, [answer, answered] {
        if (!*answered)
            answer(std::nullopt);
    });
    dialog->open();
}

// Windows' own dialog is a COM object made on this thread. Under QDialog::open() Qt shows it from
// a thread of its own, which COM does not allow for an object of this thread's apartment; Wine's
// dialog crashed that way after some dozens of dialogs. Under exec() it is shown here, in
// Windows' modal loop, which goes on delivering this thread's messages (paints, timers, posted
// events) as the app's own loop would; the answer then comes before open() returns.
// Its native window is on the stack of this thread while it is shown, so the dialog is never
// deleted under it: it belongs to the asking widget's window, not to the widget, and an answer
// whose asker has gone is dropped. One at a time: a request made while one is shown is answered
// with nothing (Wine was seen opening a second over the first, each in its own modal loop).
void DialogFileSelector::openWindowsDialog(const FileOpenRequest& request, QWidget* context,
                                           FileAnswer answer)
{
    if (m_windowsDialogShown) {
        answer(std::nullopt);
        return;
    }
    const QPointer<QWidget> asker = context;
    const QPointer<QFileDialog> dialog = makeDialog(request, context->window());
    m_windowsDialogShown = true;
    const bool accepted = dialog->exec() == QDialog::Accepted;
    m_windowsDialogShown = false;
    if (!dialog)
        return; // its window went, and with it the asker
    const QStringList files = dialog->selectedFiles();
    delete dialog.data();
    if (asker)
        answer(accepted && !files.isEmpty() ? std::optional(files.constFirst()) : std::nullopt);
}
