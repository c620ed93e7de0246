/*
 * Gives the probe tests their common ground: setup() ties the fake service, the temporary folder,
 * the credentials and the output list together. Its callbacks point back into the fixture, so a
 * setup must not outlive the test.
 */
#pragma once

#include "diagnostics/Probes.h"
#include "support/AwaitTask.h"
#include "support/FakeBillbee.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

// A probe pointed at the fake service, a private data folder and a list of output lines.
class ProbeTest : public ::testing::Test {
protected:
    ProbeSetup setup() {
        ProbeSetup s;
        s.billbee = fake.settings(60000);
        s.credentials = [this]() -> QCoro::Task<std::optional<Credentials>> {
            // Copied at each call, so a test may change or clear the credentials until the probe
            // asks for them.
            std::optional<Credentials> copy = credentials;
            co_return copy;
        };
        s.dataFolder = folder.path();
        s.say = [this](const QString& line) { lines << line; };
        return s;
    }

    QStringList targets() const {
        QStringList list;
        for (const fake::Request& request : fake.requests())
            list << request.method + u' ' + request.target;
        return list;
    }

    fake::FakeBillbee fake;
    QTemporaryDir folder;
    std::optional<Credentials> credentials = Credentials{
        QStringLiteral("test-key"), QStringLiteral("packer@example.test"), QStringLiteral("pw")};
    QStringList lines;
};
