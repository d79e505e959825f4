#pragma once

#include "toolkit/photo.h"

#include <QUrl>
#include <QWidget>

// Shows the photograph at an https address, at a fixed height; its width follows the
// photograph's proportions (the likely proportion, width to height, holds its place while it
// loads).
class NetworkImageView : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkImageView)

public:
    NetworkImageView(const QUrl& url, double likelyAspect, QWidget* parent = nullptr);

    void setDisplayHeight(double height);
    PhotoState state() const;
    QUrl url() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void request();

    class ImageSource* m_source;
    double m_height = 100;
    double m_aspect;
};
