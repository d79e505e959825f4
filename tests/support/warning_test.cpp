#include "support/warning_test.h"

#include "support/child_test.h"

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
    if (!outcome.finished)
        output->prepend(QStringLiteral("the child did not finish in time\n"));
    return outcome.passed;
}
