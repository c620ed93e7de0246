#pragma once

#include "client/Billbee.h"
#include "client/Cancellation.h"
#include "client/Credentials.h"
#include "client/Keychain.h"
#include "model/Models.h"
#include "model/SearchLines.h"
#include "printing/Printing.h"
#include "store/DataFiles.h"
#include "store/LabelIndex.h"
#include "store/LabelReveal.h"
#include "store/Notifications.h"
#include "store/PurchaseRecords.h"
#include "store/PurchaseRoad.h"
#include "store/StoredLists.h"
#include "store/Workflows.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QUrl>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class CoalescedWrite;
struct StoreRoadAccess;
namespace JsonMaps {
template <class T> struct Entries;
}
class QTimer;
class Settings;

// How a Store is made. The application takes the defaults; tests give a temporary data
// folder and a temporary settings file.
struct StoreSetup {
    // The command-line arguments ("--demo", "--onboarding"); default: the application's.
    std::optional<QStringList> arguments;
    // The user settings; default: Settings::shared().
    Settings* settings = nullptr;
    // The data folder; default: DataFolder::standard(). Created with "labels" when missing.
    QString dataDir;
    // The predecessor's settings file; default: Settings::predecessorFile().
    QString predecessorSettings;
    // The service client; default: a new Billbee client owned by the store.
    std::unique_ptr<Billbee> api;
};

// The one state object of the application: everything the windows show, and every
// workflow that changes it. Lives on the main thread.
//
// Observers connect to changed(what): it is emitted once per event-loop turn after any
// published value changed (a burst of changes gives one emission), and says which parts
// changed in that turn, so that a view re-syncs only for the parts it shows.
//
// The store is split by concern over several files of src/store/; each workflow file
// defines the member functions declared in its section below. A member function that
// changes a published value calls markChanged() (the setters here do so themselves).
class Store : public QObject {
    Q_OBJECT

public:
    // The main screen's state.
    struct Phase {
        enum Kind { failed, needsSetup, loading, ready };
        Kind kind = loading;
        QString message; // only for failed

        Phase(Kind kind = loading, QString message = {})
            : kind(kind)
            , message(std::move(message)) {}
        static Phase failedWith(QString message) { return {failed, std::move(message)}; }
        bool operator==(const Phase& other) const {
            return kind == other.kind && (kind != failed || message == other.message);
        }
    };

    // The main window's page.
    enum class Page { orders, packList, history };

    // The parts of the published state, as changed(what) names them.
    enum class Change : quint32 {
        orders = 1 << 0,     // the orders and the queue: printed, deferred, combined, overrides
        selection = 1 << 1,  // the selected parcel
        journal = 1 << 2,    // the day's printed parcels
        history = 1 << 3,    // the shipment history
        itemData = 1 << 4,   // item data, pictures, names, learned rules and chosen products
        packagings = 1 << 5, // the packaging list and the envelopes chosen
        status = 1 << 6,     // the status line, the last pack code, a print under way
        phase = 1 << 7,      // loading, failed, ready, the refresh and the credentials
        importing = 1 << 8,  // a history import under way
        page = 1 << 9,       // the page shown
        editing = 1 << 10,   // an inline edit is open
        notices = 1 << 11,   // what happened to the data files and the settings file
    };
    Q_DECLARE_FLAGS(Changes, Change)
    static constexpr Changes everything = Changes::fromInt(0xfff);

    explicit Store(QObject* parent = nullptr);
    explicit Store(StoreSetup setup, QObject* parent = nullptr);
    ~Store() override;

    // --- data folder (the folder itself: DataFolder.h) -------------------------------

    // The folder this store works in (DataFolder::standard() unless the setup gave another).
    QString dataFolder() const { return files_.folder(); }
    QString labelsFolder() const { return files_.labelsFolder(); }
    Settings& settings() const { return *settings_; }

    // --- published state --------------------------------------------------------------

    Phase phase() const { return phase_; }
    bool isRefreshing() const { return isRefreshing_; }
    std::optional<QDateTime> lastLoaded() const { return lastLoaded_; }
    std::optional<QString> refreshError() const { return refreshError_; }
    Page page() const { return page_; }
    const QList<Order>& orders() const { return orders_; }
    const QList<ShippingProduct>& products() const { return products_; }
    std::optional<qint64> selection() const { return selection_; }
    const QHash<qint64, QString>& chosen() const { return chosen_; }
    const QSet<qint64>& printed() const { return printed_; }
    const QSet<qint64>& overrides() const { return overrides_; }
    const QSet<qint64>& deferred() const { return deferred_; }
    const QMap<qint64, QList<qint64>>& combined() const { return combined_; }
    const QSet<QString>& separated() const { return separated_; }
    const QHash<qint64, QUrl>& images() const { return images_; }
    const QList<JournalEntry>& journal() const { return journal_; }
    const QList<Shipment>& history() const { return history_; }
    const QString& status() const { return status_; }
    bool statusIsError() const { return statusIsError_; }
    const QString& lastCode() const { return lastCode_; }
    bool isPrinting() const { return isPrinting_; }
    bool importing() const { return importing_; }
    bool isEditing() const { return isEditing_; }
    // The numbers of the orders still being set shipped in the service after their parcel's
    // print (the next parcel may be bought meanwhile).
    QStringList membersBeingShipped() const;
    // Why the order's address and state cannot be changed now (its label is being bought);
    // none when they can.
    std::optional<QString> changeRefused(qint64 orderId) const;
    // Why the parcel cannot be set to the state (4 shipped, 8 cancelled) here: its label is
    // being bought, or one is bought and not printed (its postage is spent); none when it can.
    std::optional<QString> stateRefused(const Order& parcel, qint64 state) const;
    // Whether a label of the parcel is known to be bought and has not reached the paper here.
    bool holdsBoughtLabel(const Order& parcel) const;
    // Whether a label purchase's request is on its way to the service: quitting asks first.
    bool buyingLabel() const;
    // Whether the parcel's label is stored here but not printed: Return reprints it and
    // never buys, whatever its address, postage or shipments say.
    bool awaitsReprint(qint64 parcelId) const {
        return road_->unprintedRecordOf(parcelId) != nullptr;
    }
    const QMap<QString, QString>& rules() const { return rules_; }
    const QMap<QString, QString>& itemNames() const { return itemNames_; }
    const QMap<QString, QString>& envelopes() const { return envelopes_; }
    const QList<Packaging>& packagings() const { return packagings_; }
    const QHash<qint64, double>& heights() const { return heights_; }
    const QMap<QString, ItemData>& itemData() const { return itemData_; }

    // Plain state (no notification).
    const SearchLines& searchIndex() const { return searchIndex_; }
    const Credentials& creds() const { return creds_; }
    bool demo() const { return demo_; }
    bool onboardingPreview() const { return onboardingPreview_; }
    Billbee& api() const { return *api_; }

    // What the views set directly.
    void setPage(Page page);
    // The seller's choice of parcel. An error status that belongs to another parcel goes.
    void setSelection(std::optional<qint64> id);
    void setEditing(bool editing);
    void setOverrides(QSet<qint64> ids);
    void setChosen(QHash<qint64, QString> chosen);
    void setSeparated(QSet<QString> keys);
    void setRules(QMap<QString, QString> rules);
    // Learns (or, without a product id, forgets) the shipping product of one article
    // combination and rewrites the rules file.
    void setRule(const QString& ruleKey, const std::optional<QString>& productId);

    // Assigning the orders learns their article names; assigning the history rebuilds the
    // search index. Every workflow assigns these two through here.
    void setOrders(QList<Order> orders);
    void setHistory(QList<Shipment> history);

    // --- status line and construction (Store.cpp) ---------------------------------------

    // status = text, statusIsError = error; an error or an empty text also empties lastCode.
    // The status then belongs to no parcel.
    void setStatus(const QString& text, bool error);
    // The parcel an error status belongs to: it shows only while that parcel is selected and
    // goes when the selection moves to another one.
    std::optional<qint64> statusParcel() const { return statusParcel_; }

    // What the seller must hear of the data folder and the settings file (a file changed
    // on disk or unreadable and kept aside, entries that could not be read, settings kept
    // only in memory), each once, in German, in the order they happened. Each is also logged.
    const QStringList& notices() const { return notices_; }
    // The seller has read them: they go.
    void dismissNotices();
    // Says a notice in the window and the log; one that is already shown is not repeated.
    void addNotice(const QString& text);

    // The packaging list under the settings key "packagings", read entry by entry: unusable
    // entries are left out; seeded (and stored) when the key is absent or is no list: the
    // three legacy envelopes when "umschlaege.json" exists in the data folder, else an empty
    // list. When anything was left out the old value is kept aside under its own key first,
    // and the seller is told.
    static QList<Packaging> loadPackagings(Settings& settings, DataFiles& files);

    // --- stored files (StoreFiles.cpp) --------------------------------------------------

    // The journal of the mode's file, without packed entries bought 21 days ago or earlier.
    void loadJournal();
    void saveJournal();
    // Saves the history: its file is rewritten whole on a worker thread a moment later, once
    // for all the changes made until that rewrite starts. (A purchase's entry is on disk before, as
    // a line of the tail file beside it.)
    void saveHistory();
    // Resumes once the history file holds what is in memory: no rewrite waits or runs,
    // whether the last one succeeded or not, and every other write handed to the disk's
    // thread before has ended.
    QCoro::Task<void> historySaved();
    // Resumes once every write handed to the disk's thread so far has ended (the journal, the
    // learned rules, the purchase records, a label) and its outcome is taken in.
    QCoro::Task<void> filesWritten();
    void saveRules();

    // Far beyond any real size of a file read on the main thread: such a file is refused
    // unread (and kept aside before its rewrite) instead of stalling the window. The journal
    // holds the parcels of three weeks and those never ticked off, each map a line per
    // article. The history is read on a worker, but held twice while it is parsed: a file
    // beyond many years of shipments is refused by its size, before it is read.
    static constexpr qint64 journalReadLimit = qint64(128) * 1024 * 1024;
    static constexpr qint64 mapReadLimit = qint64(32) * 1024 * 1024;
    static constexpr qint64 historyReadLimit = qint64(256) * 1024 * 1024;

    // Readers of the other files; each gives the empty value for a missing, unreadable or
    // undecodable file (which is then kept aside before its next rewrite).
    QList<Shipment> readHistory();
    // Whether the history file has been read (it is read on a worker thread at start).
    bool historyArrived() const { return historyArrived_; }
    // Resumes once the history has arrived; at once when it has.
    QCoro::Task<void> historyReady();
    QMap<QString, QString> readRules();
    QMap<QString, QString> readEnvelopes();
    QMap<QString, ItemData> readItemData();
    QMap<QString, QString> readItemNames();
    QMap<QString, QString> readImageCache();
    QSet<QString> listLabelNames() const { return files_.labelNames(); }

    // Writers of the other files, writing now and waiting for the disk (whole file, atomic; a
    // failure is logged, told in the window once per cause and kept as unsaved until a write
    // of the file succeeds). The window's own changes save through the disk's thread instead;
    // these serve the session's end and checks of the files.
    bool writeEnvelopes();
    // Writes the item data now (on the worker that saves it) and waits for it.
    bool writeItemData();
    bool writeItemNames();
    bool writeImageCache(const QMap<QString, QString>& cache);

    // What the status line says while a record file or an item map is not saved (naming the
    // files and why); empty when all are.
    QString unsavedNote() const;
    // The record files and item maps whose last write failed, and the settings' file while
    // the settings hold changes it could not take.
    QStringList unsavedFiles() const;
    // What a quit with unsaved files tells beside their names: the records' and maps' note and
    // why the settings are not written.
    QString unsavedAtQuit() const;
    // The files with a write under way or still to come (what quitting waits for).
    QStringList filesBeingSaved() const;
    // Quitting: waits for a label road under way (its answer is kept), writes the records and
    // item maps whose last write failed once more and the settings, waits for every write under
    // way (all off the window's thread: the status line says "Speichere …" meanwhile), and ends
    // true when nothing is left unsaved.
    QCoro::Task<bool> saveBeforeQuit();
    // The desktop ends the session: writes on this thread what it can without waiting for a
    // worker, and logs what stays unsaved.
    void saveAtSessionEnd();

    // The mode's file names: "journal.json"/"brunsel.json", in demo mode the "-demo" ones.
    QString journalFileName() const;
    QString historyFileName() const;
    // The history's tail file: the purchases its last rewrite does not hold yet.
    QString historyTailFileName() const;

    DataFiles& files() { return files_; }
    // Returns once every file handed to a worker is written (the session's end; blocks).
    void waitForWrites();

    // --- label lookup (LabelLookup.cpp) -------------------------------------------------

    // The order that owns the combined parcel the id was packed in (the id itself when none).
    qint64 labelOwner(qint64 orderId) const;
    // The stored label's file name for an order: the history's own entry, else the greatest
    // "<id>-…" name, else "<id>.pdf"; only names in `files` count.
    static std::optional<QString> labelName(qint64 orderId, const QList<Shipment>& history,
                                            const QSet<QString>& files);
    // Path of the label file of an order in "labels" (not tested on disk).
    std::optional<QString> labelFile(qint64 orderId) const;
    // Path of an existing label file of a shipment; nothing when the entry names none, the
    // name is not a plain file name, or no file is there.
    std::optional<QString> labelURL(const Shipment& shipment) const;
    // Whether the existing file at the path, followed through any links, lies in "labels".
    bool staysInLabels(const QString& path) const;

    // --- article names and packagings (Packagings.cpp) ----------------------------------

    // The learned names of the articles in a rule key, joined by " · ".
    QString itemNames(const QString& ruleKey) const;
    // Remembers (or, without id, forgets) the packaging for a rule key; rewrites the file.
    void setPackaging(const std::optional<QString>& packagingId, const QString& ruleKey);
    // Replaces the packaging list, stores it in the settings and empties `chosen`.
    void setPackagings(QList<Packaging> packagings);
    // Learns the cleaned names of (sku, name) pairs; writes the file when one changed
    // (not in demo mode).
    void learnNames(const QList<std::pair<QString, QString>>& pairs);
    // Learns (sku, cleaned name) pairs as they are.
    void learnCleanNames(const QList<std::pair<QString, QString>>& pairs);
    // A name as it is learned: decoded; nothing for an empty one.
    static std::optional<QString> cleanName(const QString& name);
    // The observer of `orders`: learns the (sku, title head) of every article line.
    void learnNamesOfOrders();

    // --- packing queue and selection (Queue.cpp) ----------------------------------------
    // A parcel is an order, or the owner of a combined group merged with its members; it
    // keeps the owner's id. The lists are derived from the state at each call.

    // All parcels in the order of `orders`; group members left out.
    QList<Order> shipments() const;
    // Parcels neither printed nor deferred.
    QList<Order> open() const;
    // The four groups of the queue rail; disjoint, together every parcel.
    QList<Order> needsHelp() const;
    QList<Order> ready() const;
    QList<Order> deferredOrders() const;
    QList<Order> done() const;
    // needsHelp, ready, deferredOrders and done, in this order.
    QList<Order> queue() const;
    // The parcel whose id is the selection.
    std::optional<Order> current() const;
    // The first ready parcel, else the first of the queue, else none.
    std::optional<qint64> defaultSelection() const;
    // Journal entries not yet ticked as packed / bought today.
    int unpackedCount() const;
    int doneToday() const;
    // What keeps the parcel from printing, in order; empty = printable.
    QStringList blockReasons(const Order& order) const;
    // Steps the selection through the queue (no wrap-around); not while printing or editing.
    void move(int offset);
    // Puts a parcel back for today, or takes it back; stored under deferredKey().
    void setDeferred(const Order& order, bool deferred);
    // "deferred-" / "separated-" + today's day key, taken at the moment of the call.
    static QString deferredKey();
    static QString separatedKey();

    // --- postage and packaging (Postage.cpp) --------------------------------------------

    // The shipping product offered without a hand choice, and where it comes from.
    struct Preset {
        ShippingProduct product;
        QString source;
    };
    // The products of the postage block: the prominent ones and the others.
    struct Shortlist {
        QList<ShippingProduct> top;
        QList<ShippingProduct> rest;
    };

    // The products for the parcel's destination (domestic or international).
    QList<ShippingProduct> candidates(const Order& order) const;
    // The height of one article: the service's, else the seller's, else (demo) the demo's.
    std::optional<double> heightCm(const OrderItem& item) const;
    // The packed parcel's thickness; unknown when any article's height is.
    std::optional<double> thicknessCm(const Order& order) const;
    // The weight of the contents; unknown when any article's weight is.
    std::optional<double> contentGrams(const Order& order) const;
    // The remembered packaging for the articles, else the one suggested by weight.
    std::optional<Packaging> packaging(const Order& order) const;
    // "120 g Inhalt + 8 g C6 = 128 g", or "120 g laut Billbee" without a packaging.
    std::optional<QString> weightText(const Order& order) const;
    // The fitting candidate of the smallest weight class, then the cheapest.
    std::optional<ShippingProduct> recommended(const Order& order) const;
    // Empty with a hand choice or without a preset.
    QString presetNote(const Order& order) const;
    // The product the label purchase buys: the hand choice, else the preset.
    std::optional<ShippingProduct> selectedProduct(const Order& order) const;
    Shortlist shortlist(const Order& order) const;
    // Why the parcel does not fit the product's letter size; none when it fits or is unknown.
    std::optional<QString> sizeProblem(const ShippingProduct& product, const Order& order) const;
    // The digit keys: hand-picks the product at the index of the current parcel's top list.
    void pickShortlist(int index);

    // --- combining (Combine.cpp) --------------------------------------------------------

    // The other open parcels to the same recipient that could join this order's parcel.
    QList<Order> siblings(const Order& order) const;
    // The single orders packed into a combined parcel, in the order of `orders`.
    QList<Order> mergedOrders(const Order& parcel) const;
    // Postage saved by one parcel instead of several (euros, above 0.004); else none.
    std::optional<double> savings(const Order& order, const QList<Order>& others) const;
    // Makes the order the owner of a group of all its siblings.
    void combine(const Order& order);
    // Dissolves the group the order owns; a printed parcel stays combined.
    void split(const Order& order);
    // Keeps the orders to this parcel's recipient apart for today; stored under
    // separatedKey().
    void keepSeparate(const Order& order);

    // --- start, load and poll (StoreLoad.cpp) -----------------------------------------

    // The first call reads the credentials (asynchronously), the journal, the article names,
    // the history, the label names and today's deferred and separated sets, starts the poll
    // timer and reloads once the credentials are read; every later call only reloads.
    void start();
    // Cancels the running load and starts a new one; returns at once. While the first
    // start still reads the credentials it does nothing: that start reloads when done.
    void reload();
    // Seconds between two ticks of the poll timer.
    static constexpr int pollSeconds = 300;
    // The keyring item the workflows read and write (tests give their own).
    void setKeychainNames(KeychainNames names);
    // The clock of the workflows' own pauses (tests give a faster one).
    void setClock(std::shared_ptr<Clock> clock);
    // Where new-order notifications go (default: the session's notification server).
    void setNotifications(DesktopNotifications* notifications);

    // --- article images and item data (StoreImages.cpp) ---------------------------------

    // The item's own picture, else the one learned for its product.
    std::optional<QUrl> image(const OrderItem& item) const;
    // Whether the service reported a height for the item's product.
    bool heightFromBillbee(const OrderItem& item) const;
    // Changes the seller's data of one SKU (an entry left without values goes), rewrites the
    // item-data file and drops every hand-picked shipping product.
    void setItemData(const QString& sku, const std::function<void(ItemData&)>& change);
    // Stores the weight at once, then (when asked, outside demo mode, with a product id)
    // sends it to the service; a message only when the service refused it.
    QCoro::Task<std::optional<QString>> saveGrams(double grams, OrderItem item, bool toBillbee);

    // --- address correction (StoreAddress.cpp) ------------------------------------------

    // Writes the changed fields to the service and shows the order as the service then
    // holds it; nothing on success or without change, else a message for the form.
    QCoro::Task<std::optional<QString>> saveAddress(AddressFields fields, Order order);

    // --- order states and credentials (StoreStates.cpp) ---------------------------------

    // Sets the order's state in the service (4 shipped, 8 cancelled) and takes the parcel
    // off the table; the error's message when the service refused.
    QCoro::Task<std::optional<QString>> setState(Order order, qint64 state);
    // Keeps incomplete credentials typed so far (keyring and memory); not in demo mode. The
    // task ends once the keyring has answered, so a caller that quits next can wait for it:
    // false only when the keyring refused the draft (nothing to keep counts as kept).
    QCoro::Task<bool> saveDraft(Credentials credentials);
    // Tries the credentials against the service and stores them only when it accepts them;
    // a passed test emits connectionPassed().
    QCoro::Task<std::pair<bool, QString>> saveAndTest(Credentials credentials);

    // --- journal and shipment history (StoreJournal.cpp) --------------------------------

    // Ticks a journal entry as packed now, or takes the tick back; rewrites the journal.
    void setPacked(qint64 entryId, bool packed);
    // The pack code of the parcel the order was packed in; "" when it has none.
    QString code(const Order& order) const;
    // The history entries that match the query (trimmed of blanks and tabs, lower-cased,
    // NFC) and were bought within the last `days` calendar days; newest addition first.
    QList<Shipment> searchHistory(const QString& query, std::optional<int> days) const;
    // Takes the service's shipments that the history lacks into it, page by page; reports in
    // the status line.
    QCoro::Task<void> importHistory();

    // --- label purchase and printing (StorePrint.cpp) -----------------------------------

    // The one key of the packing table: buys the current parcel's label (or prints its
    // stored one again), stores, records and prints it; reports in the status line.
    QCoro::Task<void> printCurrent();

    // --- unclear purchases and label trouble (kept by the purchase road: PurchaseRoad.h) -

    // The label purchases not yet done, each with the steps it has taken (read from the data
    // folder when the store is made).
    const PurchaseRecords& purchaseRecords() const { return road_->records(); }
    // Why the label road needs the seller for this parcel: an unclear purchase, a label not
    // printed, or a label bought here whose file is missing. Such a parcel stands under
    // "Braucht deine Hilfe" whatever the seller released, so no automatic selection lands on it.
    std::optional<QString> labelTrouble(qint64 parcelId) const;
    // Labels known to be bought in the service that must be printed there, oldest first: each
    // stays in the window until the seller dismisses it, also across restarts. The history
    // and the pack list hold them.
    QList<PurchaseRecord> printInBillbee() const;
    void dismissPrintInBillbee(qint64 orderId);
    // What the window says while the list of purchases could not be read whole (it was kept
    // aside); empty when it could. Until the seller dismisses it, also across restarts,
    // every purchase asks the service first.
    const QString& unclearListNotice() const { return road_->records().damagedNotice(); }
    void dismissUnclearListNotice();
    bool asksBeforeEveryPurchase() const { return road_->records().askFirst(); }
    // Whether the store moved the selection by itself less than half a second ago: a Return
    // then was meant for the parcel before and is ignored.
    bool selectionJustMoved() const;
    static constexpr double returnGuardSeconds = 0.5;

    // --- reprint, label reveal and test print (StoreReprint.cpp) ------------------------

    // Prints a history entry's stored label again; never buys. Reports in the status line
    // when the print has been handed over or failed.
    QCoro::Task<void> reprint(Shipment shipment);
    // Shows the entry's stored label in the file manager; a missing one in the status line.
    void revealLabel(const Shipment& shipment);
    // Prints the test label; "Testdruck gesendet." or the error's message.
    QCoro::Task<QString> testPrint(std::optional<PaperSize> size);
    // Where labels are revealed (default: the session's file manager).
    void setFileViewer(FileViewer* viewer);

signals:
    // Some published value changed (coalesced: at most once per event-loop turn); `what`
    // holds every part changed since the last emission.
    void changed(Store::Changes what);
    // The history file read at start has arrived (once).
    void historyLoaded();
    // A rewrite of the history file ended (well or not) and no other waits.
    void historyWritten();
    // Credentials passed the connection test and are stored (wizard or settings window).
    void connectionPassed();
    // No write of an item map is under way or waits for its outcome to be taken in.
    void mapWritesSettled();

private:
    friend struct StoreTestAccess;

    // Schedules one changed() for the end of this event-loop turn, naming `what`; without
    // a part named, every part counts as changed.
    void markChanged(Changes what = everything);
    // Shows a notice that has been logged already.
    void showNotice(const QString& text);
    // The shipping products; announced only when they differ.
    void setProducts(QList<ShippingProduct> products);

    // --- stored files: private part ----------------------------------------------------
    // Hands the item data as it is now to its writer.
    void saveItemData();
    CoalescedWrite& itemDataWriter();
    // An item map read entry by entry; `held` (what memory holds) while the file's last write
    // failed and writing it again fails too.
    template <class T>
    QMap<QString, T> readItemMap(const QString& name, const QString& what,
                                 JsonMaps::Entries<T> (*read)(QByteArrayView),
                                 QByteArray (*encode)(const QMap<QString, T>&),
                                 const QMap<QString, T>& held);
    // Writes an item map from memory now, after what the workers hold; whether it is on disk.
    bool writeMap(const QString& name);
    // Hands an item map as memory holds it now to the disk's thread (the item data to its
    // writer); how it went is taken in once it ends.
    void saveMap(const QString& name);
    // Hands bytes of an item map to the disk's thread.
    void saveMapBytes(const QString& name, QByteArray bytes);
    void saveEnvelopes();
    void saveItemNames();
    void saveImageCache();
    QByteArray encodedMap(const QString& name) const;
    // Whether a write of the map was asked for and its outcome is not taken in yet: memory
    // then holds what is newer than the file.
    bool mapBusy(const QString& name) const;
    bool mapsBusy() const;
    // Resumes once no write of an item map is under way.
    QCoro::Task<void> mapsSaved();
    // Writes of each map (but the item data) handed to the disk's thread, not yet taken in.
    QHash<QString, int> mapWrites_;
    // The item data's saves, counted on this thread: the last asked for and the last whose
    // write has ended and been taken in; the writer's thread notes which one it writes.
    quint64 itemDataAsked_ = 0;
    quint64 itemDataDone_ = 0;
    std::atomic<quint64> itemDataWriting_ = 0;
    // Takes in how the last write of an item map went: a failure is unsaved and told once per
    // cause, a success takes the failure and its notice back.
    void mapWritten(const QString& name);
    // The item maps whose last write failed, written once more: now (the session's end) or
    // on the disk's thread.
    void writeUnsavedMaps();
    void saveUnsavedMaps();
    // The image list as last read or written.
    QMap<QString, QString> imageCache_;
    // The notice shown for each item map whose last write failed.
    QHash<QString, QString> unsavedMapNotices_;

    // --- packing queue, postage and combining: private part ----------------------------
    friend struct QueueTestAccess;
    // The parcels and what is derived from them alone, kept while the orders, the groups
    // and the printed and deferred sets stay the same (see Queue.cpp).
    struct QueueCache;
    std::shared_ptr<const QueueCache> queueCache() const;
    mutable std::shared_ptr<QueueCache> queueCache_;
    std::optional<Preset> preset(const Order& order) const;

    // --- workflows: private part ------------------------------------------------------
    friend struct WorkflowTestAccess;
    QCoro::Task<void> firstStart();
    // Today's deferred orders, entry by entry; a list with entries that are no order id is
    // kept aside and stored again without them (SettingsLists.cpp).
    QSet<qint64> readDeferred();
    // Removes the day lists of days before today: they hold customers' names and addresses
    // and serve no later day.
    void dropPastDayLists();
    // The same for the order states: only valid, distinct ids stay.
    void checkOrderStates();
    // Stores the key's old value under "<key>-unlesbar-<time>", the kept value (none: the key
    // goes) under the key, and tells the seller.
    void keepSettingAside(const QString& key, qsizetype dropped, const QVariant& kept);
    QCoro::Task<void> load(CancelToken token);
    QCoro::Task<void> loadImages(CancelToken token);
    QCoro::Task<bool> storeDraft(Credentials credentials);
    // The poll timer's tick: reloads only while the table is idle.
    void pollTick();
    // Keyring operations run one after the other, in the order they were asked for.
    SerialTurns& keychainTurns();
    QCoro::Task<std::optional<Credentials>> keychainLoad();
    // Stores the item and, when the keyring took it, makes it the credentials in use.
    QCoro::Task<bool> keychainSave(Credentials credentials);
    std::unique_ptr<SerialTurns> keychainTurns_;
    KeychainNames keychainNames_ = KeychainNames::standard();
    std::shared_ptr<Clock> clock_ = Clock::standard();
    QPointer<DesktopNotifications> notifications_;
    bool readingCredentials_ = false;
    // Loads that have ended, however they ended (tests wait for them).
    int loadsEnded_ = 0;

    // --- stored files: private part -----------------------------------------------------
    void saveHistoryOnly();
    // Rewrites the history file off the main thread until no rewrite is wanted any more;
    // then drops from the tail file what the file now holds.
    QCoro::Task<void> rewriteHistory();
    bool historyRewriteWanted_ = false;
    // Tail lines that could not be written so far: a rewrite clears the history's failure
    // only when none failed after it took its snapshot.
    int historyTailFailures_ = 0;
    bool historyRewriting_ = false;
    // The running rewrite's write; the store waits for it when it goes, so the worker never
    // outlives the text it encodes.
    QFuture<std::optional<HistoryText::Layout>> historyWrite_;
    // The synced writes of a purchase's files (its record, its label, the journal, the learned
    // rules, the history's tail line, the tail's length and emptying) run on this one thread,
    // in the order they were asked for: a slow disk slows the purchase, never the window, and
    // whatever awaits a write knows that every write asked for before it is done too.
    QThreadPool diskThread_;
    // The steps of saving a purchase, for the crash test that ends its process at each.
    enum class HistoryStep { appended, writing, written };
    std::function<void(HistoryStep)> historyStep_;
    bool writeRecords(const QString& file, const QByteArray& bytes, const QString& prefix);
    // Takes in how the last write of a record file went.
    void recordsWritten(const QString& file, bool written);
    // Writes the journal on the disk's thread; what the last write left unsaved is known
    // once it ends.
    QCoro::Task<bool> writeJournal();
    // Journal writes handed to the disk's thread that have not ended: the journal's entries
    // count as saved only once none is left.
    int journalWrites_ = 0;
    // Writes the journal now, on this thread, after whatever the disk's thread still holds.
    void writeJournalNow();
    // Writes a data file on the disk's thread, behind every write asked for before.
    QCoro::Task<bool> writeOnDisk(QString name, QByteArray bytes);
    // Waits (blocking) until the disk's thread has written everything handed to it.
    void waitForDisk() { diskThread_.waitForDone(); }
    // The record files and item maps whose last write failed, with the reason.
    QMap<QString, QString> unsaved_;

    // --- label road: private part ------------------------------------------------------
    friend struct LabelRoadTestAccess;
    // The journal and history entries of a parcel bought now, with every order and article;
    // the pack code and the label are filled in when they are added.
    JournalEntry journalEntryOf(const Order& parcel, const ShippingProduct& product) const;
    Shipment shipmentOf(const Order& parcel, const ShippingProduct& product) const;
    // Gives the entry the next pack code of the day, with its day, number and time.
    void stampPackCode(JournalEntry& entry) const;
    // Adds the journal entry (once per parcel id), with a new pack code unless it has one,
    // and saves the journal.
    void addJournalEntry(JournalEntry entry);
    void addJournal(const Order& parcel, const ShippingProduct& product) {
        addJournalEntry(journalEntryOf(parcel, product));
    }
    // The entry (with the pack code of its journal entry) is in memory at once; its line
    // reaches the history's tail file on the tail's own thread (the future ends once it is
    // synced, and `synced` hears whether it was); then the file is rewritten.
    QFuture<void> addHistoryEntry(Shipment shipment, std::function<void(bool)> synced = {});
    QFuture<void> addShipment(const Order& parcel, const ShippingProduct& product,
                              const BBLabel& label, const QString& file);
    // Appends one entry with its search line; the entries before it are not touched, so a
    // purchase costs the same with a long history.
    void appendToHistory(Shipment shipment);
    // The label printer's settings from this store's settings.
    PrintSettings labelPrintSettings() const;
    // Prints a stored label, stamped with its pack code on the shared print copy when it has
    // one and the seller wants it. Waits for its turn among the label prints first. Throws
    // AppError; the caller checks that the store is still there.
    // The job is named `title`, else by the label file's name.
    QCoro::Task<void> printLabel(QString labelFile, QString packCode, PrintSettings settings,
                                 QString title = {});
    // Label prints, reprints and test prints take turns: each writes its print copy and lp
    // reads it, so two at once would print each other's file.
    SerialTurns labelPrintTurns_;
    // Whether the history holds a label bought here for the parcel (outside demo mode).
    bool boughtHere(qint64 parcelId) const;
    // What decides what Return does on the parcel.
    PurchaseRules::ReturnFacts returnFacts(const Order& parcel) const;
    // Whether Return may act on the parcel: a reprint, a released parcel or nothing blocks it.
    bool mayTakeRoad(const Order& parcel) const {
        return PurchaseRules::onReturn(returnFacts(parcel)) != PurchaseRules::Return::blocked;
    }
    std::optional<Order> parcelById(qint64 parcelId) const;
    // Orders whose address or state is being written to the service, once per write under way
    // (two writes of one order may overlap): no purchase meanwhile.
    QList<qint64> changing_;
    // A reload asked for while a label was on its way runs after it, as the poll does.
    bool reloadWaiting_ = false;
    void runWaitingReload();
    // Ends a successful run of printCurrent with the unsaved note when a record is not on disk.
    void sayUnsaved();
    // Ends a run of printCurrent after a failure: an error status that begins with the
    // parcel's number (or recipient) and belongs to the parcel.
    void failPrint(const Order& parcel, const std::optional<QString>& labelFile,
                   const QString& text);
    // An error status of the label road for a parcel, beginning with its name.
    void setParcelError(const Order& parcel, const QString& text);
    // The selection as the store moves it by itself (after a purchase, a load, a state
    // change, a parcel put back).
    // What the history import says, where it does not hide a purchase's status.
    void importStatus(const QString& text, bool error);
    void autoSelect(std::optional<qint64> id);
    // Takes the default parcel when the selected one has left the queue.
    void keepSelectionShown();
    // An error status of another parcel goes when the selection moves to `id`.
    void leaveStatusFor(std::optional<qint64> id);

    // --- purchase road: private part --------------------------------------------------
    // The road's narrow view of the store (StoreRoadAccess.cpp).
    friend class StoreRoadService;
    friend class StoreRoadFiles;
    friend class StoreRoadJournal;
    friend class StoreRoadHistory;
    friend class StoreRoadWindow;
    const JournalEntry* journalEntryOfOwner(qint64 ownerId) const;
    // When (on clock_) the store last moved the selection by itself; none after a seller's
    // move.
    std::optional<double> selfMovedAt_;
    std::optional<qint64> statusParcel_;
    QPointer<FileViewer> fileViewer_;

    // Published state (see the getters).
    Phase phase_;
    bool isRefreshing_ = false;
    std::optional<QDateTime> lastLoaded_;
    std::optional<QString> refreshError_;
    Page page_ = Page::orders;
    QList<Order> orders_;
    QList<ShippingProduct> products_;
    std::optional<qint64> selection_;
    QHash<qint64, QString> chosen_;
    QSet<qint64> printed_;
    QSet<qint64> overrides_;
    QSet<qint64> deferred_;
    QMap<qint64, QList<qint64>> combined_;
    QSet<QString> separated_;
    QHash<qint64, QUrl> images_;
    QList<JournalEntry> journal_;
    QList<Shipment> history_;
    // The order of each history entry, in the history's order: looking an order up in a long
    // history reads these alone, not the entries.
    QList<qint64> historyOrders_;
    void indexHistoryOrders();
    // The order's last history entry; null when it has none.
    const Shipment* lastHistoryEntry(qint64 orderId) const;
    // labelName for the order's last history entry (null: none).
    static std::optional<QString> labelNameAfter(qint64 orderId, const Shipment* last,
                                                 const LabelIndex& files);
    // False while the history file is read at start: entries appended meanwhile are kept and
    // put behind the read ones, and no save may replace the file before it has arrived.
    bool historyArrived_ = true;
    bool historySaveWaiting_ = false;
    QCoro::Task<void> readHistoryOffThread();
    // The read of the history file at start; its worker uses the data files, so the store
    // waits for it when it goes.
    QFuture<void> historyRead_;
    QString status_;
    bool statusIsError_ = false;
    QStringList notices_;
    QString lastCode_;
    bool isPrinting_ = false;
    bool importing_ = false;
    bool isEditing_ = false;
    QMap<QString, QString> rules_;
    QMap<QString, QString> itemNames_;
    // The cleaned name of each article title of the open orders (none for an empty head).
    QHash<QString, std::optional<QString>> cleanNameOfTitle_;
    QMap<QString, QString> envelopes_;
    QList<Packaging> packagings_;
    QHash<qint64, double> heights_;
    QMap<QString, ItemData> itemData_;

    // Plain state.
    SearchLines searchIndex_;
    QSet<qint64> infoLoaded_;
    Credentials creds_;
    bool demo_ = false;
    bool onboardingPreview_ = false;
    CancelToken loadToken_; // the running (or last) load's cancellation
    // Cancelled when the store goes: a purchase or a check still waiting for the service ends
    // then (a purchase stays noted on disk as unclear) instead of waiting for a reply that goes
    // with the client.
    CancelToken closing_;
    QTimer* pollTimer_ = nullptr;
    bool started_ = false;
    std::optional<QSet<qint64>> knownOrders_;
    LabelIndex labelNames_;

    Settings* settings_ = nullptr;
    DataFiles files_;
    // The item data's writer, made with the first save; it goes before the files.
    std::unique_ptr<CoalescedWrite> itemDataWrite_;
    // Where each record of the history and journal files lies in the file as last saved.
    HistoryText historyText_;
    JournalText journalText_;
    std::unique_ptr<Billbee> api_;
    Changes pendingChanges_;
    // The purchase records and every act on them, with its view of the store; they go before
    // the store's parts that view uses.
    std::unique_ptr<StoreRoadAccess> roadAccess_;
    std::unique_ptr<PurchaseRoad> road_;
    // Last member, so it goes first: a load still waiting when the store goes is cancelled
    // while the client and everything else it may touch still exist.
    LoadCanceller loadCanceller_{&loadToken_};
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Store::Changes)
