#pragma once

#include "toolkit/screen.h"

#include <QWidget>

class QLabel;
class QToolButton;

// The bar above every pushed screen: a back control and the screen's title.
class TopBarWidget : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TopBarWidget)

public:
    explicit TopBarWidget(const Screen::TopBar& spec, QWidget* parent = nullptr);

    void applyMetrics();
    QString title() const;
    QToolButton* backButton() const { return m_back; }
    QLabel* titleLabel() const { return m_title; }

Q_SIGNALS:
    void backRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Screen::TopBar m_spec;
    QToolButton* m_back = nullptr;
    QLabel* m_title = nullptr;
};
