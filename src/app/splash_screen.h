#pragma once

#include "toolkit/screen.h"

class QLabel;
class RaisedButton;

// The welcome screen: the bottom of the stack, with the way to buy and the way to sell.
class SplashScreen : public Screen {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplashScreen)

public:
    explicit SplashScreen(QWidget* parent = nullptr);

    void applyMetrics() override;

    RaisedButton* buyButton() const { return m_buy; }
    RaisedButton* sellButton() const { return m_sell; }

private:
    void openCatalog();
    void openSellForm();

    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    RaisedButton* m_buy = nullptr;
    RaisedButton* m_sell = nullptr;
    class QVBoxLayout* m_column = nullptr;
    class QHBoxLayout* m_row = nullptr;
};
