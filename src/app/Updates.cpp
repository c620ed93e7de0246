/*
 * Fetches the update feed, picks the highest version that comes with an https page and compares it
 * with the running one. start() and the daily timer check quietly, checkNow() checks for the
 * seller; both go through runCheck(), which lets one check run at a time, emits checked() and
 * passes the result to present(). Nothing is installed from here: a newer release only offers to
 * open its page in the browser.
 */
#include "app/Updates.h"

#include "client/LaterDelete.h"
#include "client/ReplyFinished.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHostAddress>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

constexpr qint64 maxFeedBytes = 2 * 1024 * 1024;
constexpr int feedTimeoutMs = 20000;
constexpr int dayMs = 24 * 60 * 60 * 1000;
const QString sparkleNs = QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

// The seller opens the download page in the browser and trusts what it offers: a page that
// comes in the clear could be swapped on the way.
bool webPage(const QUrl& url) {
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// Splits "2.1.0-beta.2" into release parts [2, 1, 0] and the pre-release text "beta.2".
std::pair<QList<qint64>, QString> versionParts(const QString& version) {
    QString text = version.trimmed();
    if (text.startsWith(QLatin1Char('v'), Qt::CaseInsensitive)) {
        text.remove(0, 1);
    }
    const qsizetype dash = text.indexOf(QLatin1Char('-'));
    const QString release = dash < 0 ? text : text.left(dash);
    const QString pre = dash < 0 ? QString() : text.mid(dash + 1);
    QList<qint64> parts;
    for (const QString& part : release.split(QLatin1Char('.'))) {
        parts << part.toLongLong(); // a part that is no number counts as 0
    }
    // Trailing zeros go, so "2.1.0" gives [2, 1]; the first part stays even when it is 0.
    while (parts.size() > 1 && parts.last() == 0) {
        parts.removeLast();
    }
    return {parts, pre};
}

} // namespace

Updates::Updates(QObject* parent)
    : QObject(parent)
    , currentVersion_(QCoreApplication::applicationVersion()) {
    network_.setCookieJar(nullptr);
    // Follows redirects, but never from https down to http, so a feed asked for over https is not
    // fetched in the clear.
    network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    timer_.setInterval(dayMs);
    connect(&timer_, &QTimer::timeout, this, [this] { runCheck(false); });
}

Updates::~Updates() {
    // A check still waiting for the feed would wait forever once its reply is gone with the
    // network access: it ends now, while this object is whole, and tells nobody.
    closing_ = true;
    // abort() emits finished() while it runs, so a waiting runCheck() can resume inside this loop;
    // closing_ must be set before it.
    for (QNetworkReply* reply : network_.findChildren<QNetworkReply*>())
        reply->abort();
}

// Compares part by part as numbers, so "2.10" is above "2.9", and missing parts count as 0, so
// "2.1" equals "2.1.0". Only the sign of the result has a meaning.
int Updates::compareVersions(const QString& a, const QString& b) {
    const auto [partsA, preA] = versionParts(a);
    const auto [partsB, preB] = versionParts(b);
    for (qsizetype i = 0; i < std::max(partsA.size(), partsB.size()); ++i) {
        const qint64 x = i < partsA.size() ? partsA[i] : 0;
        const qint64 y = i < partsB.size() ? partsB[i] : 0;
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    // With equal release parts, the one without a pre-release text is newer: "2.1.0" against
    // "2.1.0-beta.2" gives 1.
    if (preA.isEmpty() != preB.isEmpty()) {
        return preA.isEmpty() ? 1 : -1;
    }
    return QString::compare(preA, preB);
}

// Reads the feed in one pass and keeps the best item so far. The result is empty both for broken
// XML and for a feed without a usable item.
std::optional<Updates::Release> Updates::newestRelease(const QByteArray& feed) {
    std::optional<Release> newest;
    QXmlStreamReader xml(feed);
    std::optional<Release> item;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView name = xml.name();
            if (name == QLatin1String("item")) {
                // Elements count only while an item is open, so the link of the channel itself is
                // passed over.
                item = Release{};
            } else if (item && name == QLatin1String("link") && xml.namespaceUri().isEmpty()) {
                item->page = QUrl(xml.readElementText().trimmed(), QUrl::StrictMode);
            } else if (item && xml.namespaceUri() == sparkleNs &&
                       (name == QLatin1String("shortVersionString") ||
                        name == QLatin1String("version"))) {
                const QString version = xml.readElementText().trimmed();
                // The shown version wins over the build number.
                if (item->version.isEmpty() || name == QLatin1String("shortVersionString")) {
                    // With "210" as version and "2.1.0" as shortVersionString, "2.1.0" ends up
                    // here whichever of the two comes first.
                    item->version = version;
                }
            } else if (item && name == QLatin1String("enclosure") && item->version.isEmpty()) {
                const auto attributes = xml.attributes();
                const QString shortVersion =
                    attributes.value(sparkleNs, QStringLiteral("shortVersionString")).toString();
                item->version =
                    shortVersion.isEmpty()
                        ? attributes.value(sparkleNs, QStringLiteral("version")).toString()
                        : shortVersion;
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("item") && item) {
            // An item without a version or an https page is dropped. Of two items with equal
            // versions the earlier one stays, since only a greater one replaces it.
            if (!item->version.isEmpty() && webPage(item->page) &&
                (!newest || compareVersions(item->version, newest->version) > 0)) {
                newest = item;
            }
            item.reset();
        }
    }
    if (xml.hasError()) {
        // A feed that breaks off is refused whole, even when a release was already found: a newer
        // one might have followed.
        return std::nullopt;
    }
    return newest;
}

bool Updates::acceptableFeed(const QUrl& url) {
    if (webPage(url)) {
        return true;
    }
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        return false;
    }
    // Parses a literal address only and looks up no name; any host name gives a null address,
    // which is why localhost is compared as text.
    const QHostAddress host(url.host());
    return url.host() == QLatin1String("localhost") || (!host.isNull() && host.isLoopback());
}

// The override wins over the setting. Without either the address is empty, which check() reports
// as not set.
QUrl Updates::feedUrl() const {
    if (feedOverride_) {
        return *feedOverride_;
    }
    if (!settings_) {
        return {};
    }
    return QUrl(settings_->get(SettingsKeys::updateFeedURL).trimmed(), QUrl::StrictMode);
}

// The early returns fill in only the message and leave the result's kind at its default; kind is
// set once a release has been read.
QCoro::Task<Updates::Result> Updates::check() {
    const QUrl url = feedUrl();
    Result result;
    if (url.isEmpty()) {
        result.message =
            QStringLiteral("Für die Suche nach Updates ist keine Adresse eingestellt.");
        co_return result;
    }
    if (!acceptableFeed(url)) {
        result.message = QStringLiteral("Die Update-Adresse muss mit https:// beginnen.");
        co_return result;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(feedTimeoutMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = network_.get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Checked while the data arrives, so an oversized feed is cut off soon after 2,097,152
        // bytes. The abort sets an error on the reply, and the check ends in the branch for an
        // unreachable server.
        if (received > maxFeedBytes) {
            reply->abort();
        }
    });
    co_await ReplyFinished(reply);
    const LaterDeleted<QNetworkReply> guard(reply);
    if (reply->error() != QNetworkReply::NoError) {
        result.message = QStringLiteral("Der Update-Server war nicht erreichbar (%1).")
                             .arg(reply->errorString());
        co_return result;
    }
    const auto newest = newestRelease(reply->readAll());
    if (!newest) {
        result.message = QStringLiteral("Die Update-Liste konnte nicht gelesen werden.");
        co_return result;
    }
    result.release = newest;
    // An equal or lower version in the feed counts as up to date, so a build ahead of the feed is
    // not offered an older one.
    result.kind =
        compareVersions(newest->version, currentVersion_) > 0 ? Result::newer : Result::upToDate;
    co_return result;
}

void Updates::start() {
    if (timer_.isActive()) {
        return;
    }
    // The timer fires for the first time after a whole day, hence the check right below. While it
    // is active, a further start() does nothing.
    timer_.start();
    runCheck(false);
}

void Updates::checkNow(QWidget* parent) {
    dialogParent_ = parent;
    runCheck(true);
}

QCoro::Task<> Updates::runCheck(bool userAsked) {
    if (running_) {
        co_return;
    }
    running_ = true;
    Result result;
    // An exception becomes a message here; if it left the coroutine, running_ would stay set and
    // block every later check.
    try {
        result = co_await check();
    } catch (...) {
        result.message = QStringLiteral("Die Suche nach Updates ist fehlgeschlagen.");
    }
    // Reset before the result is told, so that whoever receives it can begin a new check.
    running_ = false;
    if (closing_) co_return;
    emit checked(result);
    present(result, userAsked);
}

void Updates::present(const Result& result, bool userAsked) {
    // A presenter replaces the dialog altogether and gets the quiet results too; the filter below
    // applies to the dialog only.
    if (presenter_) {
        presenter_(result, userAsked);
        return;
    }
    // A check nobody asked for speaks up only for a newer release; failures and "up to date" stay
    // silent.
    if (!userAsked && result.kind != Result::newer) {
        return;
    }
    auto* box = new QMessageBox(dialogParent_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("Nach Updates suchen"));
    // The texts include the feed's version and network error strings, which must not be read as
    // markup.
    box->setTextFormat(Qt::PlainText);
    switch (result.kind) {
    case Result::newer: {
        box->setText(QStringLiteral("Stapelmaus %1 ist verfügbar – du verwendest Version %2.")
                         .arg(result.release->version, currentVersion_));
        box->setInformativeText(QStringLiteral("Die neue Version gibt es auf der Download-Seite."));
        QPushButton* open =
            box->addButton(QStringLiteral("Download-Seite öffnen"), QMessageBox::AcceptRole);
        box->addButton(QStringLiteral("Später"), QMessageBox::RejectRole);
        // Copied for the click handler: the box is shown without blocking, and the result is gone
        // by the time the seller clicks.
        const QUrl page = result.release->page;
        connect(open, &QPushButton::clicked, box, [page] { QDesktopServices::openUrl(page); });
        break;
    }
    case Result::upToDate:
        box->setText(QStringLiteral("Stapelmaus %1 ist die neueste Version.").arg(currentVersion_));
        box->addButton(QMessageBox::Ok);
        break;
    case Result::failed:
        box->setIcon(QMessageBox::Warning);
        box->setText(result.message);
        box->addButton(QMessageBox::Ok);
        break;
    }
    box->show();
}
