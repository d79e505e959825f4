#include "support/warning_test.h"

#include <QCoreApplication>
#include <QProcess>

namespace {
constexpr auto kChildVariable = "TARVELO_WARNING_TEST_CHILD";
}

bool WarningTest::inChild()
{
    return qEnvironmentVariableIsSet(kChildVariable);
}

bool WarningTest::runInChild(QString* output)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_FATAL_WARNINGS"));
    environment.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The function, and of a data-driven one the current row alone.
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (const char* tag = QTest::currentDataTag())
        function += QLatin1Char(':') + QString::fromUtf8(tag);
    child.start(QCoreApplication::applicationFilePath(), {function});
    const bool finished = child.waitForFinished(120'000);
    *output = QString::fromLocal8Bit(child.readAll());
    if (!finished) {
        child.kill();
        child.waitForFinished();
        output->prepend(QStringLiteral("the child did not finish in time\n"));
        return false;
    }
    return child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
}
