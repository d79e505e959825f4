#pragma once

#include "toolkit/icons.h"

#include <QAbstractButton>
#include <QImage>

class QVariantAnimation;

// The sell form's picture area: a rounded, tinted tap target that invites a picture, shows
// the chosen one (read off the UI thread at the size shown), says so when it is being read
// and when it cannot be shown, and takes an image file dropped from the file manager.
class PictureArea : public QAbstractButton {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PictureArea)

public:
    enum class State { Empty, Loading, Shown, Broken };

    explicit PictureArea(QWidget* parent = nullptr);

    void setPicture(const QString& path);
    State state() const;
    QImage shownImage() const;

    // The placeholder's icon side, the gap under it, and the font of its text.
    void setPlaceholderMetrics(double iconSize, double gap, const QFont& font);

    static QString placeholderText();
    static QString brokenText();
    static QString loadingText();

Q_SIGNALS:
    void fileDropped(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void requestPicture();
    static QString droppableFile(const class QMimeData* mime);
    void paintMessage(QPainter& painter, Icons::Glyph glyph, const QString& text) const;

    class ImageSource* m_source;
    double m_iconSize = 48;
    double m_gap = 8;
    QFont m_textFont;
    bool m_dragOver = false;
    QVariantAnimation* m_spinner = nullptr;
};
