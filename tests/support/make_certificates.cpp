// Makes the certificates the Windows test suites read under Wine, where they cannot run
// openssl themselves (see writeCertificatePool).   tarvelo_make_certificates FOLDER
#include "support/https_server.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2 || !QDir().mkpath(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "usage: tarvelo_make_certificates FOLDER\n");
        return 2;
    }
    return writeCertificatePool(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
