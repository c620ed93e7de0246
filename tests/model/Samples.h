#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

// The public sample answers of the service, as stored beside the tests.
inline QByteArray sample(const char* name) {
    QFile file(QStringLiteral(STAPELMAUS_SAMPLES_DIR "/") + QLatin1StringView(name));
    if (!file.open(QIODevice::ReadOnly)) ADD_FAILURE() << "missing sample " << name;
    return file.readAll();
}
