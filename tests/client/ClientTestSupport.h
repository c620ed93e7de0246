#pragma once

#include "client/Billbee.h"
#include "client/ClientLog.h"
#include "support/AwaitTask.h"
#include "support/FakeBillbee.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Values that only look like credentials; real ones never appear in tests.
inline Credentials testCredentials() {
    return {QStringLiteral("test-api-key"), QStringLiteral("packer@example.test"),
            QStringLiteral("pässwörd:1")};
}

// Collects the client's log lines for one test.
class LogCapture {
public:
    LogCapture() {
        setClientLogSink([this](const QString& line) { lines.append(line); });
    }
    ~LogCapture() { setClientLogSink({}); }
    QStringList lines;
};

using test_support::spinUntil;

// A fake service and a client pointed at it, on a clock running `speed` times real time.
class ClientTest : public ::testing::Test {
protected:
    // The time-out is long for a busy machine; tests of the time-out itself set a short one.
    explicit ClientTest(double speed = 20.0, int requestTimeoutMs = 30000)
        : clock(std::make_shared<Clock>(speed))
        , fake([c = clock] { return c->now(); })
        , client(fake.settings(requestTimeoutMs), clock) {}

    template <typename T> T run(QCoro::Task<T>&& task) {
        return test_support::awaitTask(std::move(task));
    }

    // The message of the AppError the task throws; fails the test when it throws none.
    template <typename Task> QString errorOf(Task&& task) {
        try {
            run(std::forward<Task>(task));
        } catch (const AppError& error) {
            return error.message;
        }
        ADD_FAILURE() << "no AppError thrown";
        return {};
    }

    // The Cancelled the task ends with; nothing (and a failure) when it ends otherwise.
    template <typename Task> std::optional<Cancelled> cancellationOf(Task&& task) {
        try {
            run(std::forward<Task>(task));
        } catch (const Cancelled& cancelled) {
            return cancelled;
        } catch (const std::exception& error) {
            ADD_FAILURE() << "ended with another error: " << error.what();
            return std::nullopt;
        }
        ADD_FAILURE() << "not cancelled";
        return std::nullopt;
    }

    LogCapture log;
    std::shared_ptr<Clock> clock;
    fake::FakeBillbee fake;
    Billbee client;
    Credentials credentials = testCredentials();
};
