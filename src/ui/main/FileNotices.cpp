/*
 * Shows the store's notices in a banner, as many at a time as fit, and moves on to the rest with
 * each confirmation. sync() leaves out the texts in read_, and fitting() picks the leading ones
 * that have room, which become shown_. confirm() adds shown_ to read_ and either shows the next
 * batch or, once everything is read, has the store dismiss the notices. Notices are told apart by
 * their text, so two equal ones are read together.
 */
#include "ui/main/FileNotices.h"

#include "store/Store.h"
#include "ui/common/CappedArea.h"
#include "ui/common/Panels.h"
#include "ui/common/PlainText.h"
#include "ui/common/StoreFollower.h"
#include "ui/theme/Brand.h"
#include "ui/theme/BrandButton.h"
#include "ui/theme/BrandIcon.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <algorithm>

FileNotices::FileNotices(Store& store, QWidget* parent)
    : QWidget(parent)
    , store_(store)
    , banner_(new MessageBanner(Brand::alertBg, this))
    , confirm_(new BrandButton(QStringLiteral("Verstanden"), GhostButtonStyle(13), banner_)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 10, 24, 0);
    // A long list of notices scrolls inside the banner's band; the page below keeps its room.
    auto* area = new CappedArea(banner_, bandCap, this);
    area->setObjectName(QStringLiteral("fileNoticesArea"));
    row->addWidget(area);
    banner_->message()->setObjectName(QStringLiteral("fileNoticesText"));
    confirm_->setObjectName(QStringLiteral("fileNoticesConfirm"));
    banner_->layout()->addWidget(confirm_);
    static_cast<QHBoxLayout*>(banner_->layout())->setAlignment(confirm_, Qt::AlignTop);
    connect(confirm_, &QAbstractButton::clicked, this, &FileNotices::confirm);
    new StoreFollower(
        store_, this, Store::Change::notices, [this] { sync(); },
        StoreFollower::Visibility::parent);
    sync();
}

void FileNotices::sync() {
    const QStringList& notices = store_.notices();
    QLabel* text = banner_->message();
    const int side = QFontMetrics(text->font()).ascent();
    banner_->mark()->setPixmap(BrandIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                                 Brand::alert, side, devicePixelRatioF()));
    QStringList waiting = notices;
    waiting.removeIf([this](const QString& notice) { return read_.contains(notice); });
    // Taken back meanwhile: forgotten.
    read_.removeIf([&notices](const QString& notice) { return !notices.contains(notice); });
    shown_ = fitting(waiting);
    QString shownText = shown_.join(u'\n');
    // With five waiting and three shown, the last line says that two more follow.
    if (const qsizetype more = waiting.size() - shown_.size(); more > 0)
        shownText += more == 1 ? QStringLiteral("\nDazu 1 weiterer Hinweis; er folgt nach "
                                                "„Verstanden“.")
                               : QStringLiteral("\nDazu %1 weitere Hinweise; sie folgen nach "
                                                "„Verstanden“.")
                                     .arg(more);
    PlainText::setText(text, shownText);
    setVisible(!notices.isEmpty());
}

void FileNotices::confirm() {
    // Only what was on show counts as read; the check below asks the store again, so a notice not
    // yet shown is not dismissed unseen.
    read_ += shown_;
    const QStringList& notices = store_.notices();
    const bool allRead = std::all_of(notices.cbegin(), notices.cend(),
                                     [this](const QString& n) { return read_.contains(n); });
    if (!allRead) {
        sync();
        return;
    }
    // Cleared before the dismissal, so that the same text raised later counts as unread.
    read_.clear();
    store_.dismissNotices();
}

void FileNotices::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width decides how many lines each notice takes.
    sync();
}

QStringList FileNotices::fitting(const QStringList& notices) const {
    if (notices.isEmpty()) return {};
    const QLabel* text = banner_->message();
    const QFontMetrics metrics(text->font());
    // Before the first layout the label has no width of its own: the band's, less what stands
    // beside the text.
    int width = text->width();
    // The 48 is the row's left and right margin of 24 each; the floor of 100 keeps the wrap width
    // usable in a narrow window.
    if (!text->isVisible() || width < 100)
        width = std::max(100, window()->width() - 48 - 24 - 8 - metrics.ascent() -
                                  confirm_->sizeHint().width() - 8);
    // A window 800 high gives 200, but the budget never falls below four lines.
    const int budget = std::max(4 * metrics.lineSpacing(), window()->height() / 4);
    // The line that says how many follow takes room as well.
    const int moreLine = metrics.lineSpacing();
    QStringList shown;
    int used = 0;
    for (qsizetype at = 0; at < notices.size(); ++at) {
        // The height of 1 << 20 sets no practical limit, so the result is the full wrapped height.
        const int height =
            metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, notices[at])
                .height();
        const int needed = used + height + (at + 1 < notices.size() ? moreLine : 0);
        // The first notice is taken whatever its height, or confirming could never move on. With a
        // budget of 200, lines of 16 and notices of 90, 90 and 40, the first two need 106 and 196;
        // the third needs 220 and waits.
        if (!shown.isEmpty() && needed > budget) break;
        shown.append(notices[at]);
        used += height;
    }
    return shown;
}
