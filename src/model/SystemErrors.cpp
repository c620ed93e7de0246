/*
 * Turns errno values, std::error_code values and the last error of a Qt file device into short
 * German texts. One table of causes serves both directions: from an errno to its text, and from a
 * system message back to the errno behind it. Codes outside the table keep their system message,
 * while a file device falls back on the kind of operation that failed.
 */
#include "model/SystemErrors.h"

#include <QFileDevice>
#include <cerrno>
#include <cstring>

namespace SystemErrors {

namespace {

// The text is UTF-8 and has to be decoded as such, unlike the system's messages, which come in the
// local encoding.
struct Cause {
    int error;
    const char* text;
};

// The causes a seller meets: rights, a missing folder, a full or read-only disk, a folder or
// a chain of links where a file should be, a file held by another program.
constexpr Cause causes[] = {
    {EACCES, "keine Berechtigung"},
    {EPERM, "keine Berechtigung"},
    {ENOENT, "Datei oder Ordner nicht gefunden"},
    {ENOTDIR, "ein Teil des Pfads ist kein Ordner"},
    {ENOSPC, "der Datenträger ist voll"},
    {EDQUOT, "das Speicherkontingent ist erschöpft"},
    {EROFS, "der Datenträger ist schreibgeschützt"},
    {EISDIR, "ist ein Ordner"},
    {ELOOP, "zu viele Verknüpfungen"},
    {EBUSY, "Datei oder Gerät ist belegt"},
    {ETXTBSY, "die Datei ist belegt"},
    {EEXIST, "existiert bereits"},
    {ENOTEMPTY, "der Ordner ist nicht leer"},
    {ENAMETOOLONG, "der Name ist zu lang"},
    {EMFILE, "zu viele offene Dateien"},
    {ENFILE, "zu viele offene Dateien"},
    {EFBIG, "die Datei ist zu groß"},
    {EIO, "Ein-/Ausgabefehler des Datenträgers"},
    {EXDEV, "liegt auf einem anderen Datenträger"},
    {EINVAL, "ungültiger Name oder Vorgang"},
};

// strerror() may reuse its buffer at the next call, so the message is copied into a QString at
// once.
QString systemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A null result means that the table has no entry; text(int) then takes the system's message.
const char* germanFor(int error) {
    for (const Cause& cause : causes) {
        if (cause.error == error) return cause.text;
    }
    return nullptr;
}

} // namespace

QString text(int error) {
    if (const char* german = germanFor(error)) return QString::fromUtf8(german);
    return systemText(error);
}

QString text(const std::error_code& error) {
    // On POSIX systems both categories carry errno values. Other categories number their errors on
    // their own, so the same number would pick an unrelated cause from the table.
    if (error.category() == std::generic_category() || error.category() == std::system_category())
        return text(error.value());
    return QString::fromStdString(error.message());
}

QString text(const QFileDevice& file) {
    // QFile keeps only the system's text of the cause: it is matched back to its errno.
    const QString said = file.errorString();
    for (const Cause& cause : causes) {
        // The message is produced afresh at each call, so the comparison works in whatever
        // language the process runs, as long as the locale has not changed since the error. The
        // second test accepts a message that has a prefix before the cause.
        const QString system = systemText(cause.error);
        if (said == system || said.endsWith(QStringLiteral(": ") + system))
            return QString::fromUtf8(cause.text);
    }
    // Reached only when no cause of the table was recognised. A device without an error gives an
    // empty text, and the kinds not listed here keep the device's own message.
    switch (file.error()) {
    case QFileDevice::NoError:
        return QString();
    case QFileDevice::ReadError:
        return QStringLiteral("Lesefehler");
    case QFileDevice::WriteError:
        return QStringLiteral("Schreibfehler");
    case QFileDevice::ResourceError:
        return QStringLiteral("zu wenig Platz oder Speicher");
    case QFileDevice::OpenError:
        return QStringLiteral("konnte nicht geöffnet werden");
    case QFileDevice::PermissionsError:
        return QStringLiteral("keine Berechtigung");
    case QFileDevice::RemoveError:
        return QStringLiteral("konnte nicht gelöscht werden");
    case QFileDevice::RenameError:
        return QStringLiteral("konnte nicht umbenannt werden");
    case QFileDevice::ResizeError:
        return QStringLiteral("Größe konnte nicht geändert werden");
    case QFileDevice::CopyError:
        return QStringLiteral("konnte nicht kopiert werden");
    default:
        return said.isEmpty() ? QStringLiteral("unbekannter Fehler") : said;
    }
}

} // namespace SystemErrors
