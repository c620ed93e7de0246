#pragma once

#include "settings/Settings.h"
#include "store/Store.h"
#include "support/AwaitTask.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

// Reaches the store's state where a test must set up what a workflow of another file would.
struct StoreTestAccess {
    static QList<JournalEntry>& journal(Store& s) { return s.journal_; }
    static LabelIndex& labelNames(Store& s) { return s.labelNames_; }
    static QHash<qint64, QString>& chosen(Store& s) { return s.chosen_; }
    static QString& lastCode(Store& s) { return s.lastCode_; }
    static QList<Order>& orders(Store& s) { return s.orders_; }
    static QList<ShippingProduct>& products(Store& s) { return s.products_; }
    static void appendToHistory(Store& s, Shipment x) { s.appendToHistory(std::move(x)); }
    // The thread the store's synced writes run on, one after another.
    static QThreadPool& disk(Store& s) { return s.diskThread_; }

    // The history's part of the start: the file and its tail read on a worker thread.
    static void readHistoryAtStart(Store& s) { s.readHistoryOffThread(); }
    // Records a bought label for the order the way the label road does (entry, tail line,
    // rewrite of the history file); the future ends when the tail line is synced.
    static QFuture<void> recordPurchase(Store& s, qint64 orderId) {
        Order parcel;
        parcel.id = orderId;
        parcel.number = QStringLiteral("#") + QString::number(orderId);
        BBLabel label;
        label.shippingId = QStringLiteral("S-") + QString::number(orderId);
        label.carrier = QStringLiteral("DHL");
        const ShippingProduct product(1, 10, QStringLiteral("Großbrief - 500g - 1,80€"),
                                      QStringLiteral("Post"));
        return s.addShipment(parcel, product, label,
                             QString::number(orderId) + QStringLiteral("-S.pdf"));
    }
    using HistoryStep = Store::HistoryStep;
    // Called at each step of saving a purchase (on the worker thread for `writing`).
    static void onHistoryStep(Store& s, std::function<void(HistoryStep)> step) {
        s.historyStep_ = std::move(step);
    }
};

// A store on a temporary data folder with a temporary settings file; the predecessor's
// settings file lies beside them (absent unless a test writes it).
struct TempStore {
    QTemporaryDir dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Store> store;

    QString dataDir() const { return dir.filePath(QStringLiteral("data")); }
    QString settingsFile() const { return dir.filePath(QStringLiteral("Stapelmaus.conf")); }
    QString predecessorFile() const { return dir.filePath(QStringLiteral("Brunsel.conf")); }
    QString dataFile(const QString& name) const { return dataDir() + u'/' + name; }

    // Makes the store; call again for a second construction on the same files.
    Store& make(const QStringList& arguments = {}) {
        store.reset();
        settings = std::make_unique<Settings>(settingsFile());
        StoreSetup setup;
        setup.arguments = QStringList{QStringLiteral("stapelmaus")} + arguments;
        setup.settings = settings.get();
        setup.dataDir = dataDir();
        setup.predecessorSettings = predecessorFile();
        store = std::make_unique<Store>(std::move(setup));
        return *store;
    }

    void writeFile(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(dataFile(name)).path());
        QFile f(dataFile(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }

    // What the store handed to its disk's thread and the item data's writer is written, and its
    // outcome taken in, before a file is looked at.
    void written() const {
        if (!store) return;
        store->waitForWrites();
        test_support::awaitTask(store->filesWritten());
    }

    QByteArray readFile(const QString& name) const {
        written();
        QFile f(dataFile(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
};
