#pragma once

#include "toolkit/screen.h"

#include <QWidget>

class QLabel;
class QToolButton;

// How the back control presents itself: its accessible name and its tool tip, in the app's
// language.
struct BackControlText {
    QString name;
    QString toolTip;
};

// The bar above every pushed screen: a back control and the screen's title.
class TopBar : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TopBar)

public:
    TopBar(const Screen::Heading& heading, const BackControlText& back, QWidget* parent = nullptr);

    void applyMetrics();
    QString title() const;
    QToolButton* backButton() const { return m_back; }
    QLabel* titleLabel() const { return m_title; }

Q_SIGNALS:
    void backRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Screen::Heading m_heading;
    QToolButton* m_back = nullptr;
    QLabel* m_title = nullptr;
};
