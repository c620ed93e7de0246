// Article images and item data: what the packing table knows of each article beyond the
// order itself.
#include "client/Alive.h"
#include "store/Log.h"
#include "store/Store.h"
#include "store/WorkflowErrors.h"

namespace {

// An address text of the service or the cache as a URL; nothing for an empty or invalid one.
std::optional<QUrl> imageUrl(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

// The shortest text that reads back as the same number, with at least one fractional digit
// (250 → "250.0").
QString gramsText(double grams) {
    QString text = Format::shortest(grams);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') &&
        !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

std::optional<QUrl> Store::image(const OrderItem& item) const {
    if (item.inlineImage) return item.inlineImage;
    if (!item.productId) return std::nullopt;
    const auto found = images_.constFind(*item.productId);
    if (found == images_.cend()) return std::nullopt;
    return *found;
}

bool Store::heightFromBillbee(const OrderItem& item) const {
    return item.productId && heights_.contains(*item.productId);
}

QCoro::Task<void> Store::loadImages(CancelToken token) {
    const Alive alive(this);
    QMap<QString, QString> cache = readImageCache();
    // Announced only when something differs, as the rest of a reload.
    if (QMap<QString, ItemData> data = readItemData(); data != itemData_) {
        itemData_ = std::move(data);
        markChanged(Change::itemData);
    }

    // Each product once, in the order its first article appears.
    QList<qint64> productIds;
    QSet<qint64> seen;
    for (const Order& order : std::as_const(orders_)) {
        for (const OrderItem& item : order.items) {
            if (item.productId && !seen.contains(*item.productId)) {
                seen.insert(*item.productId);
                productIds.append(*item.productId);
            }
        }
    }

    // Cached pictures show before any request.
    for (const qint64 id : std::as_const(productIds)) {
        const auto cached = cache.constFind(QString::number(id));
        if (cached == cache.cend()) continue;
        const auto url = imageUrl(*cached);
        if (url && images_.value(id) != *url) {
            images_.insert(id, *url);
            markChanged(Change::itemData);
        }
    }
    if (demo_) co_return;

    bool grew = false;
    for (const qint64 id : std::as_const(productIds)) {
        if (infoLoaded_.contains(id)) continue;
        if (token.isCancelled()) break;
        std::optional<ProductInfo> info;
        try {
            info = co_await api_->productInfo(id, creds_, token);
        } catch (...) {
            // Asked again at the next load.
        }
        if (!alive) co_return;
        if (token.isCancelled()) break;
        if (!info) continue;

        infoLoaded_.insert(id);
        if (info->heightCm) heights_.insert(id, *info->heightCm);
        markChanged(Change::itemData);
        const QString key = QString::number(id);
        // A cached text (an empty one too) is never replaced by a later answer.
        if (cache.contains(key)) continue;
        cache.insert(key, info->image);
        if (const auto url = imageUrl(info->image)) images_.insert(id, *url);
        grew = true;
    }
    if (grew) {
        imageCache_ = std::move(cache);
        saveImageCache();
    }
}

void Store::setItemData(const QString& sku, const std::function<void(ItemData&)>& change) {
    ItemData data = itemData_.value(sku);
    change(data);
    if (!data.grams && !data.heightCm)
        itemData_.remove(sku);
    else
        itemData_.insert(sku, data);
    saveItemData();
    chosen_.clear();
    markChanged(Change::itemData);
}

QCoro::Task<std::optional<QString>> Store::saveGrams(double grams, OrderItem item, bool toBillbee) {
    setItemData(item.sku, [grams](ItemData& data) { data.grams = grams; });
    if (!toBillbee || demo_ || !item.productId) co_return std::nullopt;

    const Alive alive(this);
    std::optional<QString> refused;
    try {
        co_await api_->setProductWeight(*item.productId, grams, creds_, closing_);
    } catch (const std::exception& error) {
        refused = QStringLiteral("In Stapelmaus gespeichert, Billbee hat abgelehnt: ") +
                  userMessage(error);
    }
    // A store gone meanwhile cancelled the request: nobody waits for an answer.
    if (!alive) co_return std::nullopt;
    if (refused) co_return refused;
    log(QStringLiteral("Gewicht nach Billbee: ") + item.sku + QStringLiteral(" = ") +
        gramsText(grams) + QStringLiteral(" g"));
    co_return std::nullopt;
}
