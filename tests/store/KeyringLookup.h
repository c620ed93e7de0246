#pragma once

#include "client/ClientLog.h"
#include "client/Keychain.h"
#include "store/Store.h"
#include "support/AwaitTask.h"

#include <QCoreApplication>
#include <QMutex>
#include <QStringList>
#include <gtest/gtest.h>

// A started store looks its credentials up in the keyring, and that look-up runs on after the
// store is gone: each item it does not find is logged when the keyring answers, which may be
// long after the test on a busy machine. A test that starts a store gives it keyring items of
// its own and waits for the end of the look-up, so that its lines never land in a later
// test's capture of the log.
class KeyringLookup {
public:
    KeyringLookup() : names(KeychainNames::standard()) {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const QString suffix =
            QStringLiteral(" (store %1 %2.%3)")
                .arg(QCoreApplication::applicationPid())
                .arg(QString::fromUtf8(info->test_suite_name()), QString::fromUtf8(info->name()));
        names.service += suffix;
        names.predecessorService += suffix;
        // The history's reader may log from its own thread.
        setClientLogSink([this](const QString& line) {
            const QMutexLocker lock(&mutex);
            lines.append(line);
        });
    }
    ~KeyringLookup() { setClientLogSink({}); }
    KeyringLookup(const KeyringLookup&) = delete;
    KeyringLookup& operator=(const KeyringLookup&) = delete;

    // Before the store starts.
    void give(Store& store) const { store.setKeychainNames(names); }

    // Runs the event loop until the look-up asked for the predecessor's item, its last step
    // when neither item exists (found missing, or no keyring reachable: both name the item).
    bool ended() {
        return test_support::spinUntil([this] {
            const QMutexLocker lock(&mutex);
            for (const QString& line : std::as_const(lines))
                if (line.startsWith(QStringLiteral("Schlüsselbund")) &&
                    line.contains(names.predecessorService))
                    return true;
            return false;
        });
    }

private:
    KeychainNames names;
    QMutex mutex;
    QStringList lines;
};
