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

QTEST_MAIN(TestOutlinedField)
#include "tst_outlined_field.moc"
