#include "toolkit/screen.h"

#include "toolkit/page_keys.h"
#include "toolkit/scroll_bars.h"

#include <QScrollArea>
#include <QVBoxLayout>

Screen::Screen(QWidget* parent)
    : QWidget(parent)
{
}

QWidget* Screen::makeScrollingBody()
{
    Q_ASSERT(!m_scrollArea);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBars::makeSlim(m_scrollArea);
    scrollWithPageKeys(m_scrollArea);
    m_scrollArea->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget(m_scrollArea);
    m_scrollArea->setWidget(content); // fills content with the Window role (see Navigator)

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);
    return content;
}
