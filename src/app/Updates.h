#pragma once

#include "settings/Settings.h"

#include <QCoro/QCoroTask>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <optional>

class QWidget;

// The update check. It reads an appcast feed (RSS items with a version and a link to the
// download page; the feed's address is the setting `updateFeedURL`), compares the newest
// version with the running one and offers to open the download page in the browser. It
// never downloads or runs anything itself.
class Updates : public QObject {
    Q_OBJECT

public:
    struct Release {
        QString version;
        QUrl page;
        bool operator==(const Release&) const = default;
    };

    struct Result {
        enum Kind { upToDate, newer, failed };
        Kind kind = failed;
        std::optional<Release> release; // the newest release the feed lists
        QString message;                // for failed: why, in German
    };

    explicit Updates(QObject* parent = nullptr);
    ~Updates() override;

    // The newest release of a feed, or nothing when the feed names none. Items without a
    // version or without an https page are passed over.
    static std::optional<Release> newestRelease(const QByteArray& feed);
    // Negative, zero or positive as version `a` is older than, equal to or newer than `b`.
    // Numeric parts compare as numbers ("1.10" > "1.9"); a pre-release ("2.0-beta") is older
    // than its release.
    static int compareVersions(const QString& a, const QString& b);
    // Feeds must come over https; plain http is allowed on the own machine only.
    static bool acceptableFeed(const QUrl& url);

    // The address from the settings given (or the one set for this object); without either,
    // none.
    QUrl feedUrl() const;
    void setSettings(Settings* settings) { settings_ = settings; }
    void setFeedUrl(const QUrl& url) { feedOverride_ = url; }
    void setCurrentVersion(const QString& version) { currentVersion_ = version; }

    QCoro::Task<Result> check();

    // The scheduled checks: one now and one a day. A newer version is offered in a dialog;
    // failures stay quiet.
    void start();
    bool started() const { return timer_.isActive(); }

    // The user asked: every outcome is shown.
    void checkNow(QWidget* parent);

    // How the found release is offered; tests replace it.
    void setPresenter(std::function<void(const Result&, bool userAsked)> presenter) {
        presenter_ = std::move(presenter);
    }

signals:
    void checked(const Updates::Result& result);

private:
    QCoro::Task<> runCheck(bool userAsked);
    void present(const Result& result, bool userAsked);

    QNetworkAccessManager network_;
    QTimer timer_;
    std::optional<QUrl> feedOverride_;
    QPointer<Settings> settings_;
    QString currentVersion_;
    QPointer<QWidget> dialogParent_;
    std::function<void(const Result&, bool)> presenter_;
    bool running_ = false;
    bool closing_ = false;
};
