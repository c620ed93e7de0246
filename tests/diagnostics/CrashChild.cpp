// A program that installs the crash writer and then dies of the fatal error the application's
// crash test uses, so that the writer's report can be checked from outside.
#include "diagnostics/CrashWriter.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    CrashWriter::install(QStringLiteral("9.8.7"));
    QCoreApplication app(argc, argv);
    CrashWriter::refreshImages();
    qFatal("Absturztest");
}
