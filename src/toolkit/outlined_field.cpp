#include "toolkit/outlined_field.h"

#include "toolkit/scroll_bars.h"
#include "toolkit/theme.h"

#include <QAbstractTextDocumentLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextEdit>

#include <cmath>

namespace {
constexpr double kRadius = 4;
constexpr int kPadding = 10;
constexpr int kIconSize = 22;
constexpr double kSmallLabel = 0.75;
// QLineEdit draws its text this far in from its left edge; QTextEdit, with no document margin,
// at its edge. The line editor starts this much further left, so that in every field the text
// and the label begin at the same column.
constexpr int kLineEditTextMargin = 2;
} // namespace

OutlinedField::OutlinedField(const QString& label, Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_label(label)
    , m_kind(kind)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::IBeamCursor);
    if (kind == Kind::SingleLine) {
        m_line = new QLineEdit(this);
        m_line->setFrame(false);
        m_line->setAccessibleName(label);
        connect(m_line, &QLineEdit::textChanged, this, qOverload<>(&QWidget::update));
    } else {
        m_multi = new QTextEdit(this);
        m_multi->setFrameShape(QFrame::NoFrame);
        m_multi->setAcceptRichText(false);
        m_multi->setTabChangesFocus(true);
        m_multi->setLineWrapMode(QTextEdit::WidgetWidth);
        m_multi->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        m_multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_multi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        ScrollBars::makeSlim(m_multi);
        m_multi->document()->setDocumentMargin(0);
        m_multi->setAccessibleName(label);
        m_multi->setInputMethodHints(Qt::ImhMultiLine);
        connect(m_multi->document()->documentLayout(),
                &QAbstractTextDocumentLayout::documentSizeChanged, this, &OutlinedField::relayout);
        connect(m_multi, &QTextEdit::textChanged, this, qOverload<>(&QWidget::update));
    }
    // The field paints its own fill; the editor draws its text over it. Transparent through its
    // palette, which stops at windows: a style sheet would cascade into the context menu and
    // the dialogs the editor opens, and leave them with no background of their own.
    QWidget* input = editor();
    QPalette palette = input->palette();
    palette.setBrush(QPalette::Base, Qt::transparent);
    input->setPalette(palette);
    input->setAutoFillBackground(false);
    input->installEventFilter(this);
    setFocusProxy(input);
    relayout();
}

QWidget* OutlinedField::editor() const
{
    return m_line ? static_cast<QWidget*>(m_line) : static_cast<QWidget*>(m_multi);
}

void OutlinedField::setLeadingIcon(Icons::Glyph glyph)
{
    m_icon = glyph;
    relayout();
}

void OutlinedField::setInputMethodHints(Qt::InputMethodHints hints)
{
    editor()->setInputMethodHints(hints);
}

void OutlinedField::setMaxLines(int lines)
{
    m_maxLines = std::max(1, lines);
    relayout();
}

void OutlinedField::setTextSize(double pixels)
{
    m_textSize = pixels;
    editor()->setFont(Theme::font(pixels));
    relayout();
}

QString OutlinedField::text() const
{
    return m_line ? m_line->text() : m_multi->toPlainText();
}

bool OutlinedField::isLabelFloating() const
{
    return editor()->hasFocus() || !text().isEmpty();
}

int OutlinedField::visibleLines() const
{
    if (m_line)
        return 1;
    const double lineHeight = QFontMetricsF(m_multi->font()).lineSpacing();
    const double documentHeight = m_multi->document()->size().height();
    const int lines = int(std::lround(documentHeight / std::max(1.0, lineHeight)));
    return std::clamp(lines, 1, m_maxLines);
}

double OutlinedField::labelSmallHeight() const
{
    return QFontMetricsF(Theme::font(m_textSize * kSmallLabel)).height();
}

int OutlinedField::editorHeight() const
{
    const QFontMetricsF metrics(editor()->font());
    if (m_line)
        return int(std::ceil(metrics.height())) + 4;
    return int(std::ceil(visibleLines() * metrics.lineSpacing())) + 2;
}

QMargins OutlinedField::editorMargins() const
{
    const int left = kPadding + (m_icon ? kIconSize + 6 : 0);
    const int top = kPadding / 2 + int(std::ceil(labelSmallHeight())) + 2;
    return QMargins(left, top, kPadding, kPadding / 2 + 2);
}

QSize OutlinedField::sizeHint() const
{
    const QMargins margins = editorMargins();
    return QSize(200, margins.top() + editorHeight() + margins.bottom());
}

void OutlinedField::relayout()
{
    const QMargins margins = editorMargins();
    const int left = margins.left() - (m_line ? kLineEditTextMargin : 0);
    editor()->setGeometry(left, margins.top(), std::max(0, width() - left - margins.right()),
                          editorHeight());
    updateGeometry();
    update();
}

void OutlinedField::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void OutlinedField::mousePressEvent(QMouseEvent* event)
{
    editor()->setFocus(Qt::MouseFocusReason);
    event->accept();
}

bool OutlinedField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == editor() &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void OutlinedField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = editor()->hasFocus();
    const double borderWidth = focused ? 2.0 : 1.0;
    const QRectF box = QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2,
                                               -borderWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(shape, Theme::fieldFill);
    painter.setPen(QPen(focused ? Theme::focus : Theme::outline, borderWidth));
    painter.drawPath(shape);

    const QRect input = editor()->geometry();
    const double textLeft = editorMargins().left();
    const double textWidth = input.right() + 1 - textLeft;
    if (m_icon) {
        const QRectF icon(kPadding, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
        Icons::paint(painter, *m_icon, icon, focused ? Theme::focus : Theme::greyText);
    }

    const QColor labelColor = focused ? Theme::focus : Theme::greyText;
    painter.setPen(labelColor);
    if (isLabelFloating()) {
        const QFont small = Theme::font(m_textSize * kSmallLabel);
        painter.setFont(small);
        painter.drawText(QRectF(textLeft, kPadding / 2.0, textWidth, labelSmallHeight()),
                         Qt::AlignLeft | Qt::AlignVCenter, m_label);
    } else {
        painter.setFont(editor()->font());
        const double lineHeight = QFontMetricsF(editor()->font()).height();
        painter.drawText(QRectF(textLeft, (height() - lineHeight) / 2.0, textWidth, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, m_label);
    }
}
