#pragma once

#include <QRegularExpression>
#include <QString>
#include <QTest>

// Every suite runs with QT_FATAL_WARNINGS=1, which aborts on any Qt warning, even one that a
// test expects with QTest::ignoreMessage. A test whose subject is a warning (or that drives a
// Qt dialog which warns on the offscreen platform) runs its body again in a child process of
// its executable. There warnings are not fatal, but each one fails the test unless it is
// expected with QTest::ignoreMessage.
namespace WarningTest {
bool inChild();
// Runs the current test function in a child; false, with its output, unless it passed.
bool runInChild(QString* output);
// The warnings that fail a test in the child: any, except under Wine the one line Qt's Windows
// platform prints because Wine 8 lacks EnableNonClientDpiScaling (Windows has it).
QRegularExpression unexpected();
} // namespace WarningTest

// At the top of such a test function: in the suite's own process, runs the function in a
// child and checks that it passed; in the child, goes on with the body.
#define TARVELO_WARNINGS_EXPECTED()                                                                \
    do {                                                                                           \
        if (!WarningTest::inChild()) {                                                             \
            QString childOutput;                                                                   \
            QVERIFY2(WarningTest::runInChild(&childOutput), qPrintable(childOutput));              \
            return;                                                                                \
        }                                                                                          \
        QTest::failOnWarning(WarningTest::unexpected());                                           \
    } while (false)
