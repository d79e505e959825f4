#include "support/child_test.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

bool ChildTest::isChild(const char* variable)
{
    return qEnvironmentVariableIsSet(variable);
}

ChildTest::Outcome ChildTest::runCurrentTest(const char* variable, bool fatalWarnings)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!fatalWarnings)
        environment.remove(QStringLiteral("QT_FATAL_WARNINGS"));
    environment.insert(QString::fromLatin1(variable), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    QString function = QString::fromLatin1(QTest::currentTestFunction());
    if (const char* tag = QTest::currentDataTag())
        function += QLatin1Char(':') + QString::fromUtf8(tag);
    child.start(QCoreApplication::applicationFilePath(), {function});

    Outcome outcome;
    outcome.finished = child.waitForFinished(120'000);
    if (!outcome.finished) {
        child.kill();
        child.waitForFinished();
    }
    outcome.output = QString::fromLocal8Bit(child.readAll());
    outcome.passed =
        outcome.finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return outcome;
}
