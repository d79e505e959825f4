/*
 * Parent and child share one variable name: runInChild starts the child with it and inChild tests
 * for it, so the child runs the test's body instead of starting another child.
 */
#include "support/warning_test.h"

#include "support/child_test.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {
constexpr auto kChildVariable = "TARVELO_WARNING_TEST_CHILD";
}

bool WarningTest::inChild()
{
    return ChildTest::isChild(kChildVariable);
}

bool WarningTest::runInChild(QString* output)
{
    const ChildTest::Outcome outcome = ChildTest::runCurrentTest(kChildVariable, false);
    *output = outcome.output;
    // Goes first, so the failure message tells a timeout from a failed check.
    if (!outcome.finished)
        output->prepend(QStringLiteral("the child did not finish in time\n"));
    return outcome.passed;
}

QRegularExpression WarningTest::unexpected()
{
#ifdef Q_OS_WIN
    // Wine's ntdll exports its version; Windows' does not.
    const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    if (wine) {
        // The negative lookahead matches at the start of every message except exactly this line.
        return QRegularExpression(QStringLiteral(
            R"(^(?!EnableNonClientDpiScaling\(\) failed for HWND \S+ \(\d+\) \(Call not implemented\.\)$))"));
    }
#endif
    return QRegularExpression(QStringLiteral("."));
}
