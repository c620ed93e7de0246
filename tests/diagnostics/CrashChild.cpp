// A program that installs the crash writer and then dies: of the fatal error the
// application's crash test uses, or with "--throw" of an exception nobody catches, so that
// the writer's report can be checked from outside.
#include "diagnostics/CrashWriter.h"

#include <QCoreApplication>
#include <stdexcept>

int main(int argc, char** argv) {
    CrashWriter::install(QStringLiteral("9.8.7"));
    QCoreApplication app(argc, argv);
    CrashWriter::refreshImages();
    if (QCoreApplication::arguments().contains(QStringLiteral("--throw")))
        throw std::runtime_error("Bestellung #1041 von Greta Probst");
    qFatal("Absturztest");
}
