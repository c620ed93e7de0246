// Which shipping product to buy and in which packaging to pack: candidates by destination,
// content weight and thickness, the recommendation by weight class and price, the preset
// with its source, the hand choice and the shortlist of the postage block.
#include "demo/Demo.h"
#include "settings/Settings.h"
#include "store/PostageText.h"
#include "store/Store.h"

#include <algorithm>

namespace {

const QString fromRule = QStringLiteral("zuletzt für diese Artikel gedruckt");
const QString fromService = QStringLiteral("Vorgabe aus Billbee");
const QString byWeightAndThickness = QStringLiteral("Vorschlag nach Gewicht und Dicke");
const QString byWeightOnly = QStringLiteral("Vorschlag nach Gewicht – Dicke selbst prüfen");

// What the weight and size tests of one parcel need, worked out once.
struct ParcelFacts {
    std::optional<double> content;
    std::optional<Packaging> packaging;
    // Articles and packaging together; empty as soon as one article's height is unknown.
    std::optional<double> thickness;
    // The postage weight; known exactly when the content weight is.
    std::optional<double> porto;
};

// An unknown weight or a product without a limit passes. This suits the service's preset, which is
// refused only on evidence; recommendedWith() is stricter and demands both figures.
bool fitsWeight(const ShippingProduct& product, const ParcelFacts& facts) {
    const auto limit = product.maxGrams();
    return !facts.porto || !limit || *facts.porto <= double(*limit);
}

// Like the weight test, this refuses only on known figures: a missing limit, thickness or
// packaging size passes. sizeProblem() relies on the reasons for refusal found here, so a new one
// needs its own message there.
bool fitsSize(const ShippingProduct& product, const ParcelFacts& facts) {
    const auto dims = product.maxDims();
    if (!dims) return true;
    if (facts.thickness && *facts.thickness > dims->h) return false;
    const auto& packaging = facts.packaging;
    if (!packaging || !packaging->lengthCm || !packaging->widthCm) return true;
    // Sorting the sides makes the orientation irrelevant: a packaging entered as 20 × 30 fits a
    // limit of l = 30 and w = 20.
    const double longer = std::max(*packaging->lengthCm, *packaging->widthCm);
    const double shorter = std::min(*packaging->lengthCm, *packaging->widthCm);
    return !(longer > dims->l || shorter > dims->w);
}

// A product without a price counts as dearer than every priced one.
bool cheaper(const ShippingProduct& a, const ShippingProduct& b) {
    const auto pa = a.price();
    const auto pb = b.price();
    // An unpriced product is not cheaper even than another unpriced one, so in such a tie the
    // candidate found first stays.
    if (!pa) return false;
    return !pb || *pa < *pb;
}

// The pointer leads into the given list and is valid only while that list lives unchanged; callers
// copy the product before returning it.
const ShippingProduct* firstWithId(const QList<ShippingProduct>& products, const QString& id) {
    const auto it = std::find_if(products.cbegin(), products.cend(),
                                 [&id](const ShippingProduct& p) { return p.id == id; });
    return it == products.cend() ? nullptr : &*it;
}

} // namespace

QList<ShippingProduct> Store::candidates(const Order& order) const {
    const bool international = order.isForeign();
    QList<ShippingProduct> result;
    for (const ShippingProduct& product : products_) {
        if (product.isInternational() == international) result.append(product);
    }
    // When no product matches the destination, all of them are offered, so the choice is empty
    // only if there are no products at all.
    return result.isEmpty() ? products_ : result;
}

// The first source that knows a height wins: the one by product id, then the article data by SKU,
// then in demo mode the demo heights. No value means unknown, not flat.
std::optional<double> Store::heightCm(const OrderItem& item) const {
    if (item.productId) {
        const auto it = heights_.constFind(*item.productId);
        if (it != heights_.cend()) return *it;
    }
    const auto data = itemData_.constFind(item.sku);
    if (data != itemData_.cend() && data->heightCm) return data->heightCm;
    if (demo_) {
        const auto demo = Demo::heights().constFind(item.sku);
        if (demo != Demo::heights().cend()) return *demo;
    }
    return std::nullopt;
}

namespace {

// Two articles of 0.4 cm and one of 1 cm in a packaging of 0.2 cm make 2 cm. One unknown height
// makes the whole unknown, since a partial sum would let a parcel pass as thinner than it is. A
// packaging without a thickness counts as 0.
std::optional<double> thicknessWith(const Store& store, const Order& order,
                                    const std::optional<Packaging>& packaging) {
    if (order.items.isEmpty()) return std::nullopt;
    double sum = 0;
    for (const OrderItem& item : order.items) {
        const auto height = store.heightCm(item);
        if (!height) return std::nullopt;
        sum += item.qty * *height;
    }
    return sum + (packaging ? packaging->thicknessCm.value_or(0) : 0);
}

std::optional<Packaging> packagingWith(const Store& store, const Order& order,
                                       std::optional<double> content) {
    const auto remembered = store.envelopes().constFind(order.ruleKey);
    if (remembered != store.envelopes().cend()) {
        // A remembered packaging that has since left the list is not found here, and the
        // suggestion by content weight takes over.
        for (const Packaging& packaging : store.packagings()) {
            if (packaging.id == *remembered) return packaging;
        }
    }
    return Packaging::suggested(content, store.packagings());
}

// The order matters: the packaging may be suggested from the content weight, and both the
// thickness and the postage weight depend on the packaging.
ParcelFacts factsOf(const Store& store, const Order& order) {
    ParcelFacts facts;
    facts.content = store.contentGrams(order);
    facts.packaging = packagingWith(store, order, facts.content);
    facts.thickness = thicknessWith(store, order, facts.packaging);
    if (facts.content)
        facts.porto =
            facts.packaging ? facts.packaging->portoGrams(*facts.content) : *facts.content;
    return facts;
}

std::optional<ShippingProduct> recommendedWith(const QList<ShippingProduct>& candidates,
                                               const ParcelFacts& facts) {
    if (!facts.content) return std::nullopt;
    const ShippingProduct* best = nullptr;
    qint64 bestLimit = 0;
    for (const ShippingProduct& product : candidates) {
        const auto limit = product.maxGrams();
        // The postage weight may be read without a test because it is set whenever the content
        // weight is. A product without a weight limit is never recommended, as its class cannot be
        // compared.
        if (!limit || *facts.porto > double(*limit) || !fitsSize(product, facts)) continue;
        // The smallest sufficient weight class wins and the price decides only within it. At 620
        // g, of products up to 500, 1000, 1000 and 2000 g, the first drops out and the cheaper of
        // the two 1000 g ones is taken, even if the 2000 g one costs less.
        if (!best || *limit < bestLimit || (*limit == bestLimit && cheaper(product, *best))) {
            best = &product;
            bestLimit = *limit;
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

} // namespace

std::optional<double> Store::thicknessCm(const Order& order) const {
    return thicknessWith(*this, order, packaging(order));
}

// A weight on the order itself wins over the sum of its articles. Otherwise three articles of 40 g
// and one of 120 g give 240 g, and a single article of unknown weight makes the result unknown, so
// that no parcel is judged too light.
std::optional<double> Store::contentGrams(const Order& order) const {
    if (order.weightGrams) return order.weightGrams;
    if (order.items.isEmpty()) return std::nullopt;
    double sum = 0;
    for (const OrderItem& item : order.items) {
        double grams = 0;
        // A weight of zero or less on the order line counts as missing, and the article data by
        // SKU is asked instead.
        if (item.grams && *item.grams > 0) {
            grams = *item.grams;
        } else {
            const auto data = itemData_.constFind(item.sku);
            if (data == itemData_.cend() || !data->grams) return std::nullopt;
            grams = *data->grams;
        }
        sum += item.qty * grams;
    }
    return sum;
}

std::optional<Packaging> Store::packaging(const Order& order) const {
    return packagingWith(*this, order, contentGrams(order));
}

std::optional<QString> Store::weightText(const Order& order) const {
    const auto content = contentGrams(order);
    if (!content) return std::nullopt;
    const auto packaging = packagingWith(*this, order, content);
    // Without a packaging there is nothing to add, so the content weight stands alone.
    if (!packaging) return PostageText::grams(*content) + QStringLiteral(" laut Billbee");
    // The plain sum, not the postage weight: the seller checks it on the scale.
    return PostageText::grams(*content) + QStringLiteral(" Inhalt + ") +
           PostageText::grams(packaging->grams) + u' ' + packaging->name + QStringLiteral(" = ") +
           PostageText::grams(*content + packaging->grams);
}

std::optional<ShippingProduct> Store::recommended(const Order& order) const {
    return recommendedWith(candidates(order), factsOf(*this, order));
}

// Three sources in falling rank: the product learned for this combination of articles, the
// service's preset, the recommendation. The learned one is taken without a weight or size test,
// the service's must pass both. A product that is not among the candidates for the destination is
// passed over and the next source gets its turn.
std::optional<Store::Preset> Store::preset(const Order& order) const {
    const QList<ShippingProduct> inQuestion = candidates(order);
    const auto rule = rules_.constFind(order.ruleKey);
    if (rule != rules_.cend()) {
        if (const ShippingProduct* learned = firstWithId(inQuestion, *rule))
            return Preset{*learned, fromRule};
    }
    const ParcelFacts facts = factsOf(*this, order);
    if (order.billbeePreset) {
        const ShippingProduct* service = firstWithId(inQuestion, *order.billbeePreset);
        if (service && fitsWeight(*service, facts) && fitsSize(*service, facts))
            return Preset{*service, fromService};
    }
    // With an unknown thickness the size test could not check it, so the note asks the seller to
    // do so.
    if (auto product = recommendedWith(inQuestion, facts))
        return Preset{std::move(*product), facts.thickness ? byWeightAndThickness : byWeightOnly};
    return std::nullopt;
}

QString Store::presetNote(const Order& order) const {
    // A hand choice has no source to explain, so the note disappears with it.
    if (chosen_.contains(order.id)) return QString();
    const auto found = preset(order);
    return found ? found->source : QString();
}

std::optional<ShippingProduct> Store::selectedProduct(const Order& order) const {
    const auto hand = chosen_.constFind(order.id);
    if (hand != chosen_.cend()) {
        // Looked up among all products: the seller may have picked one for another country.
        const ShippingProduct* product = firstWithId(products_, *hand);
        // A hand choice whose product no longer exists gives no product at all; falling back to
        // the preset would quietly swap what the seller picked.
        if (!product) return std::nullopt;
        return *product;
    }
    if (auto found = preset(order)) return std::move(found->product);
    return std::nullopt;
}

// On top stand the products learned for whatever articles, the selected one and the recommended
// one, both parts in the order of the candidates. A product picked by hand for another destination
// is not a candidate and appears in neither part.
Store::Shortlist Store::shortlist(const Order& order) const {
    QSet<QString> keyIds;
    for (const QString& id : rules_)
        keyIds.insert(id);
    if (const auto selected = selectedProduct(order)) keyIds.insert(selected->id);
    if (const auto suggestion = recommended(order)) keyIds.insert(suggestion->id);

    Shortlist result;
    for (const ShippingProduct& product : candidates(order))
        (keyIds.contains(product.id) ? result.top : result.rest).append(product);
    // Without any such product, all candidates move to the top, so the shortlist is not empty
    // while there is something to choose.
    if (result.top.isEmpty()) std::swap(result.top, result.rest);
    return result;
}

std::optional<QString> Store::sizeProblem(const ShippingProduct& product,
                                          const Order& order) const {
    const auto dims = product.maxDims();
    if (!dims) return std::nullopt;
    const ParcelFacts facts = factsOf(*this, order);
    if (fitsSize(product, facts)) return std::nullopt;

    // All comparisons are made in centimetres; the unit from the settings affects only the text.
    const QString unit = Length::unit(settings_->get(SettingsKeys::lengthUnit));
    const auto length = [&unit](double cm) { return PostageText::length(cm, unit); };
    // The thickness first: a parcel both too thick and too large hears only of that.
    if (facts.thickness && *facts.thickness > dims->h) {
        return product.shortName() + QStringLiteral(" nur bis ") + length(dims->h) +
               QStringLiteral(" dick – die Sendung ist ") + length(*facts.thickness) + u'.';
    }
    // fitsSize() has refused and the thickness was not the cause, so only the packaging's sides
    // remain: the packaging, its length and its width are certain to be set.
    const Packaging& packaging = *facts.packaging;
    const double longer = std::max(*packaging.lengthCm, *packaging.widthCm);
    const double shorter = std::min(*packaging.lengthCm, *packaging.widthCm);
    return packaging.name + QStringLiteral(" (") + length(longer) + QStringLiteral(" × ") +
           length(shorter) + QStringLiteral(") ist größer als ein ") + product.shortName() +
           QStringLiteral(" (") + length(dims->l) + QStringLiteral(" × ") + length(dims->w) +
           QStringLiteral(").");
}

void Store::pickShortlist(int index) {
    // A pick is ignored without a current parcel, for one already printed, during printing or
    // editing, and away from the orders page.
    const auto parcel = current();
    if (!parcel || printed_.contains(parcel->id) || isPrinting_ || isEditing_ ||
        page_ != Page::orders)
        return;
    // The index counts from 0 within the top part, which is worked out anew. As the selected
    // product helps to fill that part, a pick can change what stands at an index the next time.
    const QList<ShippingProduct> top = shortlist(*parcel).top;
    if (index < 0 || index >= top.size()) return;
    chosen_.insert(parcel->id, top[index].id);
    markChanged(Change::itemData);
}
