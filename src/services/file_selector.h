#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

// One request for a file to open.
struct FileOpenRequest {
    struct Filter {
        QString label;
        QStringList extensions; // without dots, lower case; matched in any letter case
    };
    QString title;
    QList<Filter> filters;
};

// Answers with the chosen path, or nothing when the user cancels.
using FileAnswer = std::function<void(const std::optional<QString>& path)>;

// The platform's file-open dialog. Asynchronous: open() returns at once and the answer comes
// later on the UI thread, unless context is destroyed first (the dialog closes with it).
class FileSelector {
public:
    virtual ~FileSelector() = default;
    virtual void open(const FileOpenRequest& request, QWidget* context, FileAnswer answer) = 0;
};

// The Qt file dialog, window-modal over context's window.
class DialogFileSelector final : public FileSelector {
public:
    void open(const FileOpenRequest& request, QWidget* context, FileAnswer answer) override;

    // Name-filter strings for QFileDialog that match every extension in any letter case.
    static QStringList nameFilters(const FileOpenRequest& request);
};
