#pragma once

#include "WorkflowFixture.h"
#include "printing/CupsQueues.h"
#include "printing/Printing.h"
#include "printing/Schedulers.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

// Reaches the label road's own parts and the state a test sets up directly.
struct LabelRoadTestAccess {
    static QSet<qint64>& printed(Store& s) { return s.printed_; }
    // As if the store had moved the selection by itself a moment ago, on a clock that the
    // test cannot outrun.
    static void selfMovedJustNow(Store& s) { s.selfMovedAt_ = s.clock_->now() + 3600.0; }
    static QList<JournalEntry>& journal(Store& s) { return s.journal_; }
    static LabelIndex& labelNames(Store& s) { return s.labelNames_; }
    static QString& lastCode(Store& s) { return s.lastCode_; }
    static QList<ShippingProduct>& products(Store& s) { return s.products_; }
    static QHash<qint64, QUrl>& images(Store& s) { return s.images_; }
    // The line the label prints wait in: a test that takes a turn holds every print back.
    static SerialTurns& labelPrintTurns(Store& s) { return s.labelPrintTurns_; }
    // The thread the store's synced writes run on, one after another.
    static QThreadPool& disk(Store& s) { return s.diskThread_; }
    static void addJournal(Store& s, const Order& parcel, const ShippingProduct& product) {
        s.addJournal(parcel, product);
    }
    static void addShipment(Store& s, const Order& parcel, const ShippingProduct& product,
                            const BBLabel& label, const QString& file) {
        s.addShipment(parcel, product, label, file);
    }
};

namespace road {

inline const QString purchasePath = QStringLiteral("/shipment/shipwithlabel");
inline const QString noPrinter =
    QStringLiteral("Kein Drucker eingerichtet. Bitte unter Einstellungen → Drucker auswählen.");

// A real one-page PDF, as a label from the service would be.
inline QByteArray labelPdf() {
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("label.pdf"));
        Printing::testPDF(std::nullopt, path);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    return bytes;
}

// The service's answer to a purchase.
inline QByteArray purchaseAnswer(const QString& shippingId, const QString& carrier = "DHL",
                                 const QString& tracking = {}) {
    QJsonObject data{{"LabelDataPdf", QString::fromLatin1(labelPdf().toBase64())},
                     {"ShippingId", shippingId},
                     {"Carrier", carrier}};
    if (!tracking.isEmpty()) data.insert("TrackingUrl", tracking);
    return QJsonDocument(QJsonObject{{"Data", data}}).toJson(QJsonDocument::Compact);
}

// Two open orders of one recipient, each with an article of its own.
inline QList<wf::WireOrder> twoOrders() {
    QList<wf::WireOrder> orders;
    for (const qint64 id : {1, 2}) {
        wf::WireOrder order = wf::wireOrder(id, QStringLiteral("2026-03-01T1%1:00:00").arg(id));
        order.productIds = {100 + id};
        orders.append(order);
    }
    return orders;
}

// GET /orders/{id}: the order as the service holds it now.
inline fake::Reply orderNow(const wf::WireOrder& order) {
    return fake::Reply::json(
        QJsonDocument(QJsonObject{{"ErrorCode", 0}, {"Data", order.json()}}).toJson());
}

// An answer that carries the label alone, without a shipping id.
inline QByteArray pdfOnlyAnswer() {
    QJsonObject data{{"LabelDataPdf", QString::fromLatin1(labelPdf().toBase64())}};
    return QJsonDocument(QJsonObject{{"Data", data}}).toJson(QJsonDocument::Compact);
}

// The text of a PDF as pdftotext reads it.
inline QString pdfText(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("/usr/bin/pdftotext"), {path, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

using NoScheduler = schedulers::Missing;

} // namespace road

// The workflow store, with the paths of its labels.
class LabelStoreTest : public WorkflowTest {
protected:
    QString labelPath(const QString& name) const { return dataFile("labels/" + name); }
};

// The workflow store with a print queue of its own on the private CUPS scheduler (a copy of
// the label queue), so that the jobs of this program are never mixed with another's. The copy
// takes the label's PDF as it is: the tests read the jobs and the documents sent, never the
// printer's raster, whose making costs the scheduler seconds of a busy machine for each job.
class LabelRoadTest : public LabelStoreTest {
protected:
    static void SetUpTestSuite() {
        if (CupsQueues::labelQueue().isEmpty()) return;
        queueName = QStringLiteral("stapelmaus-road-%1").arg(QCoreApplication::applicationPid());
        const QString dir = qEnvironmentVariable("STAPELMAUS_CUPS_DIR");
        QFile labelPpd(dir + QStringLiteral("/etc/ppd/") + CupsQueues::labelQueue() +
                       QStringLiteral(".ppd"));
        QTemporaryFile ppd;
        if (!labelPpd.open(QIODevice::ReadOnly) || !ppd.open()) {
            queueName.clear();
            return;
        }
        for (const QByteArray& line : labelPpd.readAll().split('\n')) {
            if (!line.startsWith("*cupsFilter")) ppd.write(line + '\n');
        }
        ppd.write("*cupsFilter: \"application/pdf 0 -\"\n");
        ppd.flush();
        QProcess lpadmin;
        lpadmin.start(QStringLiteral("/usr/sbin/lpadmin"),
                      {QStringLiteral("-p"), queueName, QStringLiteral("-E"), QStringLiteral("-v"),
                       QStringLiteral("file://") + dir + QStringLiteral("/out/") + queueName +
                           QStringLiteral(".out"),
                       QStringLiteral("-P"), ppd.fileName()});
        lpadmin.waitForFinished(60000);
        if (lpadmin.exitCode() != 0) queueName.clear();
    }

    static void TearDownTestSuite() {
        if (queueName.isEmpty()) return;
        QProcess::execute(QStringLiteral("/usr/sbin/lpadmin"), {QStringLiteral("-x"), queueName});
    }

    void SetUp() override {
        ASSERT_FALSE(queueName.isEmpty()) << qPrintable(CupsQueues::missingSchedulerHint());
        // Each test begins with a queue that knows no job: the fake service names every
        // parcel's label alike, and a start asks the queue whether an unprinted label's job is
        // there already.
        QProcess cancel;
        cancel.start(QStringLiteral("/usr/bin/cancel"),
                     {QStringLiteral("-a"), QStringLiteral("-x"), queueName});
        ASSERT_TRUE(cancel.waitForFinished(60000));
        ASSERT_EQ(cancel.exitCode(), 0) << cancel.readAllStandardError().toStdString();
    }

    // A signed-in store with the orders loaded, the first product chosen for each and this
    // program's queue as the label printer.
    Store& prepare(const QList<wf::WireOrder>& orders, const QStringList& arguments = {}) {
        serve(orders);
        Store& s = makeSignedIn(arguments);
        reloadAndWait();
        QHash<qint64, QString> chosen;
        for (const wf::WireOrder& o : orders)
            chosen.insert(o.id, QStringLiteral("1:10"));
        s.setChosen(chosen);
        settings->setText(QStringLiteral("printer"), queueName);
        return s;
    }

    void buy(const QString& shippingId) {
        fake.answer("POST", road::purchasePath,
                    fake::Reply::json(road::purchaseAnswer(shippingId)));
    }

    // Combines the loaded orders into the first one's parcel, selects it with a product
    // chosen and scripts its purchase.
    void combineAndBuy(Store& s, const QString& shippingId) {
        const qint64 owner = s.orders().first().id;
        s.combine(s.orders().first());
        s.setChosen({{owner, "1:10"}});
        s.setSelection(owner);
        buy(shippingId);
    }

    // Return, and the files the road handed to the disk written.
    void printNow() {
        run(store->printCurrent());
        written();
    }

    int purchases() const { return count(QStringLiteral("POST"), road::purchasePath); }

    int count(const QString& method, const QString& path) const {
        int n = 0;
        for (const fake::Request& r : fake.requests())
            n += (r.method == method && r.path == path) ? 1 : 0;
        return n;
    }

    // The newest finished job of this program's queue (0 when none).
    static int lastJob() { return CupsQueues::settledJob(queueName); }
    // The name of the file a job printed.
    static QString jobName(int job) {
        return CupsQueues::jobAttributes(job).value(QStringLiteral("document-name-supplied"));
    }

    static inline QString queueName;
};
