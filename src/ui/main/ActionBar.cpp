#include "ui/main/ActionBar.h"

#include "model/Shipment.h"
#include "store/Store.h"
#include "ui/common/Lines.h"
#include "ui/common/PlainText.h"
#include "ui/common/Spinner.h"
#include "ui/common/StoreFollower.h"
#include "ui/main/ConfirmDialog.h"
#include "ui/main/IconButton.h"
#include "ui/main/OrMessage.h"
#include "ui/main/ParcelFacts.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandFont.h"
#include "ui/theme/BrandIcon.h"
#include "ui/theme/MenuLine.h"
#include "ui/theme/MenuRow.h"

#include <QApplication>
#include <QCoroTask>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>
#include <cmath>

// --- ActionMenu -------------------------------------------------------------------------

ActionMenu::ActionMenu(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setObjectName(QStringLiteral("actionMenu"));
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumWidth(menuWidth);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Brand::surface);
    setPalette(palette);
    setAutoFillBackground(true);
    setFrameShape(QFrame::NoFrame);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(1);
}

void ActionMenu::add(QWidget* row) {
    row->setParent(this);
    layout()->addWidget(row);
}

void ActionMenu::focusFirstRow() {
    focusNextPrevChild(true);
}

void ActionMenu::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up) {
        focusNextPrevChild(event->key() == Qt::Key_Down);
        return;
    }
    QFrame::keyPressEvent(event);
}

void ActionMenu::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    emit closed();
}

// --- CodeBadge --------------------------------------------------------------------------

namespace {

QFont codeFont() {
    return BrandFont::display(18, QFont::Bold);
}

} // namespace

CodeBadge::CodeBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("packCode"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CodeBadge::setCode(const QString& code) {
    if (code == code_) return;
    code_ = code;
    updateGeometry();
    update();
}

QSize CodeBadge::sizeHint() const {
    const QFontMetricsF metrics(codeFont());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(code_) + 20)),
                 static_cast<int>(std::ceil(metrics.height() + 4)));
}

void CodeBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Brand::honeyTint);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    painter.setFont(codeFont());
    painter.setPen(Brand::honeyInk);
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, code_);
}

// --- ActionBar --------------------------------------------------------------------------

ActionBar::ActionBar(Store& store, QWidget* parent) : QWidget(parent), store_(store) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Brand::page);
    setPalette(palette);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new HLine(this));

    banner_ = new QWidget(this);
    banner_->setObjectName(QStringLiteral("banner"));
    banner_->setAutoFillBackground(true);
    QPalette alert = banner_->palette();
    alert.setColor(QPalette::Window, Brand::alertBg);
    banner_->setPalette(alert);
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(20, 12, 20, 12);
    bannerRow->setSpacing(10);
    auto* warning = new QLabel(banner_);
    warning->setPixmap(BrandIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                         Brand::alert, 16, devicePixelRatioF()));
    bannerRow->addWidget(warning);
    bannerText_ =
        PlainText::label(QString(), BrandFont::body(14, QFont::Medium), Brand::alert, banner_);
    bannerText_->setWordWrap(true);
    PlainText::makeSelectable(bannerText_);
    bannerRow->addWidget(bannerText_, 1);
    bannerText_->setObjectName(QStringLiteral("bannerText"));
    bannerRow->addSpacing(8);
    closeBanner_ =
        new IconButton(QStringLiteral("xmark"), QStringLiteral("Hinweis schließen"), banner_);
    bannerRow->addWidget(closeBanner_);
    closeBanner_->setObjectName(QStringLiteral("closeBanner"));
    column->addWidget(banner_);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(20, 11, 20, 11);
    row->setSpacing(12);
    more_ = new IconButton(QStringLiteral("ellipsis"), QStringLiteral("Weitere Aktionen"), this);
    row->addWidget(more_);
    more_->setObjectName(QStringLiteral("moreActions"));
    later_ = new BrandButton(QStringLiteral("Später"), QuietButtonStyle(14), this);
    later_->setToolTip(QStringLiteral("Zur nächsten Bestellung (→)"));
    row->addWidget(later_);
    later_->setObjectName(QStringLiteral("later"));
    spinner_ = new Spinner(16, Brand::honey, this);
    row->addWidget(spinner_);
    spinner_->setObjectName(QStringLiteral("printSpinner"));
    badge_ = new CodeBadge(this);
    row->addWidget(badge_);
    // A long status ends in "…" and shows whole as its tooltip.
    status_ = new ElidedLabel(QString(), BrandFont::body(14), Brand::ink, this);
    PlainText::makeSelectable(status_);
    status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(status_, 1);
    status_->setObjectName(QStringLiteral("status"));
    row->addSpacing(12);
    hint_ = new ElidedLabel(QString(), BrandFont::body(14), Brand::inkSoft, this);
    row->addWidget(hint_);
    hint_->setObjectName(QStringLiteral("postageHint"));
    main_ = new BrandButton(QStringLiteral("Label drucken ⏎"), InkButtonStyle(16, 220), this);
    row->addWidget(main_);
    main_->setObjectName(QStringLiteral("mainButton"));
    column->addLayout(row);

    // Return presses the main button anywhere in the window; a field that has the focus keeps
    // the flag that turns the button off, so typing there never prints. A held key repeats
    // nothing, so it cannot walk the queue buying.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        connect(shortcut, &QShortcut::activated, this, &ActionBar::pressReturn);
        returnKeys_.append(shortcut);
    }

    // Return on the focused main button is the window's Return, with its guard against a
    // parcel the seller has not seen yet, and so is Space; this filter comes before the
    // button's own keys.
    main_->installEventFilter(this);
    connect(main_, &QAbstractButton::clicked, this, &ActionBar::print);
    connect(later_, &QAbstractButton::clicked, this, [this] { store_.move(1); });
    connect(closeBanner_, &QAbstractButton::clicked, this, &ActionBar::closeBanner);
    connect(more_, &QAbstractButton::clicked, this, &ActionBar::openMenu);
    using Change = Store::Change;
    new StoreFollower(store_, this,
                      Change::orders | Change::selection | Change::journal | Change::itemData |
                          Change::packagings | Change::status | Change::page | Change::editing,
                      [this] { sync(); });
    sync();
}

bool ActionBar::printed() const {
    return order_ && store_.printed().contains(order_->id);
}

bool ActionBar::reprints() const {
    return order_ && (printed() || store_.awaitsReprint(order_->id));
}

bool ActionBar::blocked() const {
    if (!order_ || reprints() || store_.overrides().contains(order_->id)) return false;
    return !store_.blockReasons(*order_).isEmpty();
}

QString ActionBar::packCode() const {
    if (!order_) return {};
    return printed() ? store_.code(*order_) : store_.lastCode();
}

bool ActionBar::statusShown() const {
    const std::optional<qint64> owner = store_.statusParcel();
    return !owner || (order_ && order_->id == *owner);
}

QString ActionBar::statusLine(bool bannerShown) const {
    const QString status = !bannerShown && statusShown() ? store_.status() : QString();
    const QStringList shipping = store_.membersBeingShipped();
    if (shipping.isEmpty()) return status;
    const QString setting = QStringLiteral("setze ") + shipping.join(QStringLiteral(", ")) +
                            QStringLiteral(" in Billbee auf „versendet“ …");
    if (status.isEmpty()) return setting.at(0).toUpper() + setting.mid(1);
    return status + QStringLiteral(" · ") + setting;
}

QString ActionBar::bannerText() const {
    if (!actionError_.isEmpty()) return actionError_;
    if (store_.statusIsError() && statusShown()) return store_.status();
    return labelTrouble();
}

QString ActionBar::labelTrouble() const {
    if (!order_ || printed()) return {};
    return store_.labelTrouble(order_->id).value_or(QString());
}

bool ActionBar::canPrint() const {
    if (!order_ || store_.isPrinting() || store_.isEditing() || blocked()) return false;
    if (store_.page() != Store::Page::orders) return false;
    // A bought label prints again only from its stored file; without one Return has nothing
    // to print, and the bar offers nothing.
    if (reprints()) return ParcelFacts::reprintsHere(store_, order_->id);
    return store_.selectedProduct(*order_).has_value();
}

void ActionBar::sync() {
    const std::optional<Order> current = store_.current();
    if (!current) {
        // A time without a parcel: the bar starts afresh with the next one.
        order_.reset();
        confirmState_.reset();
        actionError_.clear();
        if (menu_) menu_->close();
        return;
    }
    order_ = current;
    const bool isPrinted = printed();
    const QString banner = bannerText();
    PlainText::setText(bannerText_, banner);
    banner_->setVisible(!banner.isEmpty());
    later_->setVisible(!isPrinted);
    spinner_->setVisible(store_.isPrinting());
    const QString code = packCode();
    badge_->setCode(code);
    badge_->setVisible(!code.isEmpty());
    // The trouble of the parcel stays while it is selected; only a message can be closed.
    closeBanner_->setVisible(banner != labelTrouble());
    PlainText::setText(status_, statusLine(!banner.isEmpty()));

    const std::optional<ShippingProduct> product = store_.selectedProduct(*order_);
    QString hint;
    bool alertHint = false;
    if (reprints() && !ParcelFacts::reprintsHere(store_, order_->id)) {
        hint = ParcelFacts::printInBillbee(store_, order_->id)
                   ? QStringLiteral("Label in Billbee drucken")
                   : QStringLiteral("Gespeichertes Label fehlt");
        alertHint = true;
    } else if (reprints()) {
        hint = QStringLiteral("kein neues Porto");
    } else if (blocked()) {
        // The shipment reason comes last and alone means the address itself is fine.
        const bool onlyShipment = order_->hasShipment && store_.blockReasons(*order_).size() == 1;
        hint = onlyShipment ? QStringLiteral("Erst Sendung in Billbee prüfen")
                            : QStringLiteral("Erst Adresse klären");
        alertHint = true;
    } else if (product) {
        hint = product->shortName() + QStringLiteral(" · ") + product->detail();
    } else {
        hint = QStringLiteral("Porto wählen");
    }
    PlainText::setText(hint_, hint);
    const QFont hintFont = BrandFont::body(14, alertHint ? QFont::DemiBold : QFont::Normal);
    if (hint_->font() != hintFont) hint_->setFont(hintFont);
    PlainText::setColor(hint_, alertHint ? Brand::alert : Brand::inkSoft);

    main_->setText(reprints() ? QStringLiteral("Nachdrucken ⏎")
                              : QStringLiteral("Label drucken ⏎"));
    const bool enabled = canPrint();
    main_->setEnabled(enabled);
    for (QShortcut* key : std::as_const(returnKeys_)) {
        key->setEnabled(enabled);
    }
    if (focusBack_ && !store_.isPrinting()) {
        focusBack_ = false;
        // Only while nothing else took the focus in the meantime.
        QWidget* focused = QApplication::focusWidget();
        if (enabled && main_->isVisible() && (!focused || focused == window())) {
            main_->setFocus(Qt::OtherFocusReason);
        }
    }
}

bool ActionBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == main_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!key->isAutoRepeat()) pressReturn();
            return true;
        }
        // Space presses the focused button as Return does, and has the same guard: a press
        // swallowed here never sets the button down, so its release clicks nothing.
        if (key->key() == Qt::Key_Space && store_.selectionJustMoved()) return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ActionBar::pressReturn() {
    // Return buys only where the seller asked for it: on the window itself or on the main
    // button. Another control of the Tab order that has the focus keeps Return to itself or
    // lets it pass unused (the article list, which only scrolls).
    if (QWidget* focused = QApplication::focusWidget(); focused && focused != window() &&
                                                        focused != main_ &&
                                                        (focused->focusPolicy() & Qt::TabFocus)) {
        return;
    }
    // A Return right after the store moved on to the next parcel by itself was meant for the
    // one before: the seller has not seen this one yet.
    if (store_.selectionJustMoved()) return;
    print();
}

void ActionBar::print() {
    // Asked again at the press: the store's flags may have changed since the last sync, and
    // a second press while a label is being bought must buy nothing.
    if (!canPrint()) return;
    // The button turns off while it prints and the focus waits on the window; it comes back
    // to the button, so the next Return prints again where the seller sees it.
    focusBack_ = main_->hasFocus();
    runPrint();
}

QCoro::Task<void> ActionBar::runPrint() {
    try {
        co_await store_.printCurrent();
    } catch (...) {
        // The label road reports in the status line itself.
    }
}

void ActionBar::closeBanner() {
    actionError_.clear();
    store_.setStatus(QString(), false);
    sync();
}

void ActionBar::openMenu() {
    if (!order_) return;
    if (menu_) menu_->close();
    buildMenu(*order_);
    menu_->adjustSize();
    // Above the button, its arrow side on the button's top edge.
    const QPoint anchor = more_->mapToGlobal(QPoint(0, 0));
    menu_->move(anchor.x(), anchor.y() - menu_->height() - 4);
    const bool fromKeyboard = more_->hasFocus();
    menu_->show();
    // Opened from the keyboard, the first row waits for the arrow keys and Return.
    if (fromKeyboard) menu_->focusFirstRow();
}

void ActionBar::buildMenu(const Order& parcel) {
    menu_ = new ActionMenu(this);
    const bool isPrinted = store_.printed().contains(parcel.id);
    const auto row = [this](const QString& title, const QString& symbol, QColor tone, QColor wash,
                            std::function<void()> action) {
        auto* entry = new MenuRow(title, symbol, tone, wash, std::move(action));
        menu_->add(entry);
        return entry;
    };
    const qint64 id = parcel.id;
    row(QStringLiteral("In Billbee öffnen"), QStringLiteral("arrow.up.forward.square"), Brand::ink,
        Brand::ivory, [id] { QDesktopServices::openUrl(BillbeeWeb::orderPage(id)); });
    if (blocked()) {
        row(QStringLiteral("Trotzdem drucken freigeben"), QStringLiteral("lock.open"), Brand::ink,
            Brand::ivory, [this, id] {
                QSet<qint64> overrides = store_.overrides();
                overrides.insert(id);
                store_.setOverrides(overrides);
            });
    }
    if (isPrinted) return;
    menu_->add(new MenuLine);
    if (store_.deferred().contains(id)) {
        row(QStringLiteral("Zurückstellen aufheben"), QStringLiteral("arrow.uturn.backward"),
            Brand::ink, Brand::ivory, [this, parcel] { store_.setDeferred(parcel, false); });
    } else {
        row(QStringLiteral("Für heute zurückstellen"), QStringLiteral("clock.arrow.circlepath"),
            Brand::ink, Brand::ivory, [this, parcel] { store_.setDeferred(parcel, true); });
    }
    if (!parcel.mergedIds.isEmpty()) return;
    menu_->add(new MenuLine);
    // While a state change for this parcel is on its way, no second one can be started; while
    // its label is being bought, none at all. A parcel whose label is bought is never marked
    // shipped without one; its cancelling asks, saying that the postage is spent.
    const bool busy = statesInFlight_.contains(id);
    QList<std::pair<MenuRow*, int>> entries;
    if (!store_.holdsBoughtLabel(parcel))
        entries.append(
            {row(QStringLiteral("Ohne Label als versendet markieren …"),
                 QStringLiteral("shippingbox"), Brand::ink, Brand::ivory, [this] { askState(4); }),
             4});
    entries.append({row(QStringLiteral("Stornieren …"), QStringLiteral("xmark.circle"),
                        Brand::alert, Brand::alertBg, [this] { askState(8); }),
                    8});
    QString refused;
    for (const auto& [entry, state] : entries) {
        const QString why = store_.stateRefused(parcel, state).value_or(QString());
        entry->setEnabled(!busy && why.isEmpty());
        entry->setToolTip(why);
        if (refused.isEmpty()) refused = why;
    }
    // Greyed entries say why, under them, where the seller looks.
    if (!refused.isEmpty()) {
        QLabel* reason = PlainText::label(refused, BrandFont::body(12), Brand::inkSoft);
        reason->setObjectName(QStringLiteral("refusedReason"));
        reason->setWordWrap(true);
        reason->setContentsMargins(MenuRow::titleIndent, 2, 10, 4);
        menu_->add(reason);
    }
}

void ActionBar::askState(int state) {
    if (!order_ || confirmState_ || statesInFlight_.contains(order_->id)) return;
    if (store_.stateRefused(*order_, state)) return;
    confirmState_ = state;
    confirm(*order_, state);
}

void ActionBar::confirm(const Order& parcel, int state) {
    // A child of the bar: the question goes with it.
    auto* dialog = new ConfirmDialog(parcel, state, store_.holdsBoughtLabel(parcel), this);
    connect(dialog, &QDialog::finished, this, [this, dialog, parcel, state](int result) {
        dialog->deleteLater();
        confirmState_.reset();
        if (result != QDialog::Accepted || statesInFlight_.contains(parcel.id)) return;
        changeState(parcel, state);
    });
    dialog->show();
}

void ActionBar::changeState(Order parcel, int state) {
    const qint64 id = parcel.id;
    statesInFlight_.insert(id);
    QCoro::connect(orMessage(store_.setState(std::move(parcel), state),
                             QStringLiteral("Der Status konnte nicht geändert werden.")),
                   this, [this, id](std::optional<QString> message) {
                       statesInFlight_.remove(id);
                       actionError_ = message.value_or(QString());
                       sync();
                   });
}
