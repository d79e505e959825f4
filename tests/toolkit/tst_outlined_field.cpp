// The outlined text fields.
#include "support/hosted.h"
#include "support/toolkit_test.h"
#include "toolkit/outlined_field.h"
#include "toolkit/screen_metrics.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

class TestOutlinedField : public ToolkitTest {
    Q_OBJECT

private Q_SLOTS:
    void fieldLabelFloatsOnceTextIsTyped();
    void multiLineFieldGrowsToThreeLinesThenScrolls();
    void textBeginsAtOneColumnInEveryKind_data();
    void textBeginsAtOneColumnInEveryKind();
};

void TestOutlinedField::fieldLabelFloatsOnceTextIsTyped()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setSizeConstraint(QLayout::SetNoConstraint); // as in Hosted
    auto* field = new OutlinedField(QStringLiteral("Precio"), OutlinedField::Kind::SingleLine);
    auto* other = new QLineEdit;
    layout->addWidget(field);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QVERIFY(!field->isLabelFloating());
    field->setFocus();
    QVERIFY(field->isLabelFloating());
    QTest::keyClicks(field->lineEdit(), QStringLiteral("doce pesos"));
    other->setFocus();
    QVERIFY(field->isLabelFloating());                     // stays above the typed text
    QCOMPARE(field->text(), QStringLiteral("doce pesos")); // no filter on what is typed
    QCOMPARE(field->lineEdit()->accessibleName(), QStringLiteral("Precio"));
}

void TestOutlinedField::multiLineFieldGrowsToThreeLinesThenScrolls()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setSizeConstraint(QLayout::SetNoConstraint); // as in Hosted
    auto* field = new OutlinedField(QStringLiteral("Descripción"), OutlinedField::Kind::MultiLine);
    field->setMaxLines(3);
    layout->addWidget(field);
    layout->addStretch();
    window.resize(300, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int oneLine = field->height();
    QCOMPARE(field->visibleLines(), 1);

    field->textEdit()->setPlainText(QStringLiteral("palabra ").repeated(60));
    QTRY_COMPARE(field->visibleLines(), 3);
    QTRY_VERIFY(field->height() > oneLine);
    const int threeLines = field->height();
    field->textEdit()->setPlainText(QStringLiteral("palabra ").repeated(200));
    QTRY_VERIFY(field->textEdit()->verticalScrollBar()->maximum() > 0); // laid out
    QCoreApplication::sendPostedEvents();  // and any resize it asked for, done
    QCOMPARE(field->height(), threeLines); // no taller: it scrolls inside
}

namespace {
// The leftmost column, between the field's borders, where rows [top, bottom) of the field's
// picture hold a pixel darker than its fill: where its label or text begins. -1 if none.
int firstInkColumn(const QImage& image, int top, int bottom)
{
    for (int x = 3; x < image.width() - 3; ++x) {
        for (int y = std::max(top, 3); y < std::min(bottom, image.height() - 3); ++y) {
            if (qGray(image.pixel(x, y)) < 170)
                return x;
        }
    }
    return -1;
}
} // namespace

void TestOutlinedField::textBeginsAtOneColumnInEveryKind_data()
{
    QTest::addColumn<QString>("text");     // typed into both fields
    QTest::addColumn<bool>("aboveEditor"); // looked for above the editor (the floating label)
    QTest::newRow("the label, resting in an empty field") << QString() << false;
    QTest::newRow("the typed text") << QStringLiteral("Hechas a mano") << false;
    QTest::newRow("the label, floating above it") << QStringLiteral("Hechas a mano") << true;
}

// A form's single-line and multi-line fields, one above the other: their labels and their
// texts begin at the same column (the line editor insets its text, the text editor does not).
void TestOutlinedField::textBeginsAtOneColumnInEveryKind()
{
    QFETCH(QString, text);
    QFETCH(bool, aboveEditor);
    QList<int> columns;
    for (const auto kind : {OutlinedField::Kind::SingleLine, OutlinedField::Kind::MultiLine}) {
        OutlinedField field(QStringLiteral("Nombre"), kind);
        field.resize(300, field.sizeHint().height());
        if (field.lineEdit())
            field.lineEdit()->setText(text);
        else
            field.textEdit()->setPlainText(text);
        const QRect editor = field.editor()->geometry();
        const QImage image = field.grab().toImage();
        const int column = aboveEditor ? firstInkColumn(image, 0, editor.top())
                                       : firstInkColumn(image, editor.top(), editor.bottom() + 1);
        QVERIFY2(column > 0, "nothing drawn where the text should be");
        columns.append(column);
    }
    QCOMPARE(columns.first(), columns.last());
}

QTEST_MAIN(TestOutlinedField)
#include "tst_outlined_field.moc"
