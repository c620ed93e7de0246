#pragma once

#include "settings/Settings.h"
#include "store/Store.h"

#include <QTemporaryDir>
#include <memory>

// A store of its own in a fresh folder (made from `folder`, a QTemporaryDir template, when
// given), with no predecessor to take settings from; by default with the service client the
// store makes itself.
struct BenchStore {
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Store> store;

    explicit BenchStore(std::unique_ptr<Billbee> api = nullptr, const QString& folder = {})
        : dir(folder.isEmpty() ? QTemporaryDir() : QTemporaryDir(folder)) {
        settings = std::make_unique<Settings>(dir.filePath(QStringLiteral("s.conf")));
        StoreSetup setup;
        setup.arguments = QStringList{QStringLiteral("bench")};
        setup.settings = settings.get();
        setup.dataDir = dir.filePath(QStringLiteral("data"));
        setup.predecessorSettings = dir.filePath(QStringLiteral("none.conf"));
        setup.api = std::move(api);
        store = std::make_unique<Store>(std::move(setup));
    }
};
