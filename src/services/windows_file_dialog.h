#pragma once

#include "services/file_selector.h"

// Windows' own file-open dialog (IFileOpenDialog), made and shown on a thread of its own (one
// for all the dialogs of the app's run). Qt shows it from a thread too, but makes it on the UI
// thread, which COM does not allow for an object of a single-threaded apartment; on the UI
// thread alone, the window would stop painting and answering while Windows builds the dialog,
// lists the folder and tears it down (seconds under Wine). The asking widget's window
// takes no input while it is shown. If context goes, the dialog is closed (or, still on its way,
// never shown) and never answers. One at a time: a request made while one is shown is answered
// with nothing.
class WindowsFileSelector final : public FileSelector {
public:
    void open(const FileOpenRequest& request, QWidget* context, FileAnswer answer) override;
};
