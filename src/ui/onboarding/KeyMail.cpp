/*
 * Writes the German request text and packs it into a mailto link. url() percent-encodes the
 * recipient, the subject and the text itself before QUrl sees them, so the only separators in the
 * query are the ones written here.
 */
#include "ui/onboarding/KeyMail.h"

namespace KeyMail {

QString body(const QString& login) {
    QString shown = login.trimmed();
    if (shown.isEmpty()) shown = loginPlaceholder;
    return QStringLiteral("Hallo Billbee-Team,\n\n"
                          "ich möchte die Billbee-API für meinen Packtisch nutzen, mit der "
                          "Desktop-App Stapelmaus. Die App ruft Bestellungen ab, erstellt "
                          "Versandlabels und setzt den Versandstatus.\n\n"
                          "Könnt ihr mir dafür bitte einen API-Key schicken?\n\n"
                          "Mein Billbee-Login: ") +
           shown + QStringLiteral("\n\nVielen Dank und viele Grüße");
}

QUrl url(const QString& recipient, const QString& login) {
    const QString address = recipient.trimmed();
    if (address.isEmpty()) return {};
    const auto encoded = [](const QString& text, const QByteArray& keep = {}) {
        // The encoding works on UTF-8 and yields plain ASCII, so Latin-1 loses nothing: "ö"
        // becomes "%C3%B6".
        return QString::fromLatin1(QUrl::toPercentEncoding(text, keep));
    };
    QUrl link;
    link.setScheme(QStringLiteral("mailto"));
    // StrictMode takes the text as already encoded; the default mode of setPath() would turn each
    // "%" into "%25".
    link.setPath(encoded(address, "@"), QUrl::StrictMode);
    link.setQuery(QStringLiteral("subject=") + encoded(subject) + QStringLiteral("&body=") +
                      encoded(body(login)),
                  QUrl::StrictMode);
    return link.isValid() ? link : QUrl();
}

} // namespace KeyMail
