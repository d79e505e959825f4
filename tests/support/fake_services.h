#pragma once

#include "services/image_picker.h"

#include <QPointer>
#include <QWidget>

// An image picker the test answers by hand, later, like a user closing the dialog.
class FakeImagePicker final : public ImagePicker {
public:
    void pickImage(const PickImageRequest& request, QWidget* context, FileAnswer answer) override;

    bool isOpen() const { return static_cast<bool>(m_answer); }
    int requests = 0;
    PickImageRequest lastRequest;
    QPointer<QWidget> lastContext;

    void choose(const QString& path); // the user picks path
    void cancel();                    // the user cancels

private:
    FileAnswer m_answer;
};
