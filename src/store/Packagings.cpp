// Three small memories that outlive a run: the learned article names, the packaging
// assignments per combination of articles, and the seller's packaging list.
#include "model/Text.h"
#include "settings/Settings.h"
#include "settings/SettingsKeys.h"
#include "store/Log.h"
#include "store/Store.h"

namespace {

const QString envelopesFile = QStringLiteral("umschlaege.json");

} // namespace

// A list that decodes in full is returned without any write. One with unusable entries is replaced
// in the settings by its usable rest. When the key is missing or unreadable, a new list is started
// and stored at once, so that the next start finds the key.
QList<Packaging> Store::loadPackagings(Settings& settings, DataFiles& files) {
    if (settings.contains(SettingsKeys::packagings)) {
        std::optional<Packaging::UsableList> read;
        if (const auto bytes = settings.data(SettingsKeys::packagings)) {
            try {
                read = Packaging::decodeUsable(*bytes);
            } catch (const std::exception&) {
            }
        }
        if (read && read->dropped.isEmpty()) return read->usable;
        // The seller's list must not vanish or shrink unseen: the old value is kept aside
        // before anything is written over it, and the window says what was left out.
        const QString aside =
            SettingsKeys::packagingsUnreadablePrefix +
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        // Copies the raw value instead of the decoded bytes, so something is kept even when data()
        // returned nothing. It must run before either setData() below, as both overwrite the
        // original key.
        settings.setValue(aside, settings.value(SettingsKeys::packagings));
        if (read) {
            files.tell(
                QStringLiteral("Unbrauchbare Verpackungen weggelassen: %1. Die Liste ist "
                               "unverändert aufbewahrt unter dem Schlüssel „%2“ in %3.")
                    .arg(read->dropped.join(QStringLiteral(", ")), aside, settings.filePath()));
            settings.setData(SettingsKeys::packagings, Packaging::encodeList(read->usable));
            return read->usable;
        }
        files.tell(QStringLiteral("Die Verpackungsliste in den Einstellungen war unlesbar. Sie ist "
                                  "unverändert aufbewahrt unter dem Schlüssel „%1“ in %2; die "
                                  "Stapelmaus beginnt eine neue Liste.")
                       .arg(aside, settings.filePath()));
    }
    QList<Packaging> list;
    // Only the existence of the file counts here, not its content: with it the new list starts
    // from the legacy envelopes, without it the list starts empty.
    if (files.exists(envelopesFile)) list = Packaging::legacyEnvelopes();
    settings.setData(SettingsKeys::packagings, Packaging::encodeList(list));
    return list;
}

void Store::setPackagings(QList<Packaging> packagings) {
    packagings_ = std::move(packagings);
    settings_->setData(SettingsKeys::packagings, Packaging::encodeList(packagings_));
    // Shipping products chosen by hand go with the old list, so selectedProduct() falls back to
    // the preset, which is worked out with the new packagings.
    chosen_.clear();
    markChanged(Change::packagings);
}

// The assignment hangs on the combination of articles, not on one order, so it applies to every
// order with the same rule key. Without an id the assignment is forgotten and packagingWith()
// suggests a packaging by weight again.
void Store::setPackaging(const std::optional<QString>& packagingId, const QString& ruleKey) {
    if (packagingId)
        envelopes_.insert(ruleKey, *packagingId);
    else
        envelopes_.remove(ruleKey);
    markChanged(Change::packagings);
    saveEnvelopes();
}

void Store::learnNamesOfOrders() {
    // Every poll brings the same article lines again: a title's cleaned name is worked out
    // once and kept while an open order still carries that title.
    QHash<QString, std::optional<QString>> cleanByTitle;
    QList<std::pair<QString, QString>> pairs;
    for (const Order& order : std::as_const(orders_)) {
        for (const OrderItem& item : order.items) {
            if (item.sku.isEmpty()) continue;
            auto clean = cleanByTitle.constFind(item.title);
            // A title is looked up among those of this pass, then in the memory of the last one,
            // and is cleaned only when both miss. An empty result is remembered too.
            if (clean == cleanByTitle.cend()) {
                const auto known = cleanNameOfTitle_.constFind(item.title);
                clean = cleanByTitle.insert(item.title, known != cleanNameOfTitle_.cend()
                                                            ? *known
                                                            : cleanName(item.head()));
            }
            if (*clean) pairs.append({item.sku, **clean});
        }
    }
    cleanNameOfTitle_ = std::move(cleanByTitle);
    learnCleanNames(pairs);
}

// No value means there is no name to learn, so callers skip the pair and a known name is not
// overwritten by an empty one.
std::optional<QString> Store::cleanName(const QString& name) {
    if (name.isEmpty()) return std::nullopt;
    return Text::htmlDecoded(name);
}

void Store::learnNames(const QList<std::pair<QString, QString>>& pairs) {
    QList<std::pair<QString, QString>> clean;
    clean.reserve(pairs.size());
    for (const auto& [sku, name] : pairs) {
        if (sku.isEmpty()) continue;
        if (std::optional<QString> decoded = cleanName(name))
            clean.append({sku, std::move(*decoded)});
    }
    learnCleanNames(clean);
}

// Expects names that are already decoded; learnNames() and learnCleanNames() differ in just that,
// and decoding twice could alter a name. When a SKU occurs twice in the pairs, the later name
// stands.
void Store::learnCleanNames(const QList<std::pair<QString, QString>>& pairs) {
    bool learned = false;
    for (const auto& [sku, clean] : pairs) {
        const auto known = itemNames_.constFind(sku);
        if (known != itemNames_.cend() && *known == clean) continue;
        itemNames_.insert(sku, clean);
        learned = true;
    }
    // Polls that bring only known names end here, without a change mark and without writing the
    // file.
    if (!learned) return;
    markChanged(Change::itemData);
    if (!demo_) saveItemNames();
}

// The key's parts are separated by "|". In "2xMaxi" the first "x" splits off the quantity 2 and
// leaves "Maxi" whole, including its own "x". A SKU without a learned name is left out, so the
// result can hold fewer names than the key has parts, or be empty.
QString Store::itemNames(const QString& ruleKey) const {
    QStringList names;
    for (const QString& part : ruleKey.split(u'|', Qt::SkipEmptyParts)) {
        qsizetype start = 0;
        // Skips every leading "x", so "xAB" gives "AB"; a part made of nothing but "x" ends up
        // empty and is passed over below.
        while (start < part.size() && part[start] == u'x')
            ++start;
        const QString rest = part.mid(start);
        // The quantity stands before the first "x"; the last remaining text is the SKU.
        const qsizetype x = rest.indexOf(u'x');
        QString sku = rest;
        if (x >= 0) {
            const QString before = rest.left(x);
            const QString after = rest.mid(x + 1);
            // With nothing after the "x", as in "12x", the text before it is taken as the SKU.
            sku = !after.isEmpty() ? after : before;
        }
        if (sku.isEmpty()) continue;
        const auto name = itemNames_.constFind(sku);
        if (name != itemNames_.cend()) names.append(*name);
    }
    return names.join(QStringLiteral(" · "));
}
