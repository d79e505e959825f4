#include "services/file_selector.h"

#include <QFileDialog>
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

void DialogFileSelector::open(const FileOpenRequest& request, QWidget* context, FileAnswer answer)
{
    // Parented to the asking widget: if it goes, the dialog goes with it and never answers.
    auto* dialog = new QFileDialog(context, request.title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilters(nameFilters(request));
    if (caseSensitiveFileNames())
        dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setWindowModality(Qt::WindowModal);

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
