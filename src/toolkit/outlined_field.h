#pragma once

#include "toolkit/icons.h"

#include <QWidget>

#include <optional>

class QLineEdit;
class QTextEdit;

// A text field with a floating label: the label sits where the text goes while the field is
// empty and unfocused, and moves above the text otherwise, so it stays readable once text is
// typed. A light fill, a thin rounded outline that thickens and takes colour with focus.
class OutlinedField : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OutlinedField)

public:
    enum class Kind { SingleLine, MultiLine };

    OutlinedField(const QString& label, Kind kind, QWidget* parent = nullptr);

    void setLeadingIcon(Icons::Glyph glyph);
    void setInputMethodHints(Qt::InputMethodHints hints);
    void setMaxLines(int lines); // MultiLine: grows up to this many lines, then scrolls
    void setTextSize(double pixels);

    QString label() const { return m_label; }
    QString text() const;
    bool isLabelFloating() const;
    int visibleLines() const;
    QLineEdit* lineEdit() const { return m_line; }
    QTextEdit* textEdit() const { return m_multi; }
    QWidget* editor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    double labelSmallHeight() const;
    int editorHeight() const;
    QMargins editorMargins() const;

    QString m_label;
    Kind m_kind;
    QLineEdit* m_line = nullptr;
    QTextEdit* m_multi = nullptr;
    std::optional<Icons::Glyph> m_icon;
    int m_maxLines = 3;
    double m_textSize = 14;
};
