/*
 * Reads and replaces whole files of one folder, and keeps the old version when it was unreadable
 * or has changed on disk. A read ends in accept(), which notes the file's stamp in seen_ or its
 * name in unreadable_. write() consults both, puts the old file aside if needed, writes, and notes
 * the new stamp. Files decoded only in part go through readInPartOnce(), which has their bytes
 * copied. lock_ guards the remembered state and is held neither during file access nor while a
 * notice runs; methods here take it themselves, so none of them may be called with it held.
 */
#include "store/DataFiles.h"

#include "model/SystemErrors.h"
#include "store/Log.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

DataFiles::DataFiles(QString folder) : folder_(std::move(folder)) {
}

QString DataFiles::path(const QString& name) const {
    return folder_ + u'/' + name;
}

QString DataFiles::labelsFolder() const {
    return path(QStringLiteral("labels"));
}

bool DataFiles::exists(const QString& name) const {
    return QFileInfo::exists(path(name));
}

bool DataFiles::isUnreadable(const QString& name) const {
    const QMutexLocker locked(&lock_);
    return unreadable_.contains(name);
}

void DataFiles::markUnreadable(const QString& name) {
    markUnreadable(name, QStringLiteral("Inhalt ungültig"));
}

// Leaves told_ untouched, so a later markUnreadable() for the same name can still reach the
// seller.
void DataFiles::keepAsideLater(const QString& name) {
    const QMutexLocker locked(&lock_);
    unreadable_.insert(name);
}

void DataFiles::markReadable(const QString& name) {
    const QMutexLocker locked(&lock_);
    unreadable_.remove(name);
}

void DataFiles::remember(const QString& name, const SafeFile::Stamp& stamp) {
    const QMutexLocker locked(&lock_);
    seen_.insert(name, stamp);
}

QString DataFiles::lastError(const QString& name) const {
    const QMutexLocker locked(&lock_);
    return errors_.value(name);
}

std::optional<QByteArray> DataFiles::readBytes(const QString& name, qint64 limit) {
    return accept(name, readFile(name, limit));
}

SafeFile::ReadResult DataFiles::readFile(const QString& name, qint64 limit) {
    QString notice;
    SafeFile::ReadResult file = readFileIn(folder_, name, limit, notice);
    if (!notice.isEmpty()) tell(notice);
    return file;
}

SafeFile::ReadResult DataFiles::readFileIn(const QString& folder, const QString& name, qint64 limit,
                                           QString& notice) {
    TakenOver taken = takeOverLink(folder, name, limit);
    notice = taken.notice;
    // Content comes back only when the link is already moved away but no file could be written in
    // its place. Reading the path now would report the file as missing and lose what was just
    // read.
    if (taken.content) return std::move(*taken.content);
    // After a successful take-over a plain file lies here, so refusing links does no harm. A link
    // that takeOverLink() left alone, such as one to a folder or to nothing, is refused by this
    // read.
    return SafeFile::read(folder + u'/' + name, SafeFile::Links::refuse, limit);
}

DataFiles::TakenOver DataFiles::takeOverLink(const QString& folder, const QString& name,
                                             qint64 limit) {
    const QString file = folder + u'/' + name;
    const QByteArray native = SafeFile::encodeName(file);
    struct stat entry {};
    struct stat target {};
    // lstat() looks at the entry itself, stat() at what it points to: only a link whose target is
    // a regular file gets past both lines.
    if (::lstat(native.constData(), &entry) != 0 || !S_ISLNK(entry.st_mode)) return {};
    if (::stat(native.constData(), &target) != 0 || !S_ISREG(target.st_mode)) return {};
    // The content is read before the link is moved, so a failed read leaves everything in place.
    SafeFile::ReadResult content = SafeFile::read(file, SafeFile::Links::follow, limit);
    // Too large or gone meanwhile: refused as what lies there now.
    if (content.status != SafeFile::ReadResult::ok) return {};
    const QString aside = folder + u'/' + asideNameIn(folder, name, QStringLiteral("verknüpfung"));
    // rename() moves the link itself; what it points to stays as it is.
    if (::rename(native.constData(), SafeFile::encodeName(aside).constData()) != 0) return {};
    if (const auto error = SafeFile::write(file, content.bytes)) {
        // Nothing is at the path now: the next write puts the file there.
        content.stamp = {};
        // The empty stamp travels with the content into accept(), which then remembers the path as
        // holding nothing. That matches the disk, so the next write finds no change and keeps
        // nothing aside.
        return {QStringLiteral("Die Datei „%1“ war eine Verknüpfung. Sie ist beiseitegelegt "
                               "unter %2; eine eigene Datei ließ sich nicht anlegen (%3). Die "
                               "Stapelmaus arbeitet mit ihrem Inhalt und schreibt „%1“ beim "
                               "nächsten Speichern.")
                    .arg(name, aside, *error),
                std::move(content)};
    }
    return {QStringLiteral("Die Datei „%1“ war eine Verknüpfung. Sie ist beiseitegelegt unter "
                           "%2; ihr Inhalt ist in eine eigene Datei übernommen.")
                .arg(name, aside),
            std::nullopt};
}

std::optional<QByteArray> DataFiles::accept(const QString& name, SafeFile::ReadResult file) {
    switch (file.status) {
    case SafeFile::ReadResult::ok:
        // The unreadable mark is not cleared here, because bytes that read well may still fail to
        // decode; readEach() clears it after decoding.
        remember(name, file.stamp);
        return std::move(file.bytes);
    case SafeFile::ReadResult::missing:
        markReadable(name);
        // The empty stamp stands for "nothing was there". A file put at the path before the next
        // write differs from it and is kept aside as changed.
        remember(name, {});
        return std::nullopt;
    default:
        markUnreadable(name, file.error);
        return std::nullopt;
    }
}

void DataFiles::markUnreadable(const QString& name, const QString& why) {
    bool told = false;
    {
        const QMutexLocker locked(&lock_);
        unreadable_.insert(name);
        // Looking up and inserting under one lock lets only one of two threads tell the seller.
        // The lock must be released before tell(), which takes it again. markReadable() does not
        // clear told_, so a file that turns unreadable a second time is not announced again.
        told = told_.contains(name);
        told_.insert(name);
    }
    if (!told)
        tell(QStringLiteral("Die Datei „%1“ ist nicht lesbar (%2). Die Stapelmaus arbeitet ohne "
                            "ihren Inhalt und legt sie beiseite, bevor sie die Datei neu "
                            "schreibt.")
                 .arg(name, why));
}

void DataFiles::setNotice(Notice notice) {
    const QMutexLocker locked(&lock_);
    notice_ = std::move(notice);
}

void DataFiles::tell(const QString& text) const {
    log(text);
    // The callback is copied under the lock and called after its release, so it may use this
    // object, even setNotice(), without a deadlock.
    Notice notice;
    {
        const QMutexLocker locked(&lock_);
        notice = notice_;
    }
    if (notice) notice(text);
}

QString DataFiles::asideName(const QString& name, const QString& reason) const {
    return asideNameIn(folder_, name, reason);
}

QString DataFiles::asideNameIn(const QString& folder, const QString& name, const QString& reason) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = name + u'.' + reason + u'-' + stamp;
    QString aside = base;
    // The time has whole seconds only, so names can clash: the second file kept in the same second
    // gets "-2", the third "-3".
    for (int n = 2; SafeFile::stampOf(folder + u'/' + aside).exists; ++n)
        aside = base + u'-' + QString::number(n);
    return aside;
}

// There are three outcomes: an empty name when nothing lies at the path, a name with `linked`
// telling whether the file also stayed in place, or nothing when it could be neither linked nor
// moved. undoAside() needs `linked` to choose the right way back.
std::optional<DataFiles::Aside> DataFiles::keepAside(const QString& name, const QString& reason) {
    const QString file = path(name);
    const SafeFile::Stamp present = SafeFile::stampOf(file);
    if (!present.exists) return Aside{};
    // At first `linked` only says that a second name may be tried. The second name keeps the old
    // content because the rewrite puts a new file at the path instead of changing the old one in
    // place; writing in place would alter both names.
    const Aside aside{asideName(name, reason), !SafeFile::isSpecial(file)};
    const QByteArray from = SafeFile::encodeName(file);
    const QByteArray to = SafeFile::encodeName(path(aside.name));
    // A plain file gets a second name and stays where it is until its replacement is on disk;
    // anything else is moved (rename() moves a link or special file itself, never what it
    // points to). Where the file system keeps no second names, the file is moved and comes
    // back when the write fails.
    if (aside.linked && ::link(from.constData(), to.constData()) == 0) return aside;
    if (::rename(from.constData(), to.constData()) == 0) return Aside{aside.name, false};
    // errno tells why: the failed write names it, and its caller tells the seller once.
    return std::nullopt;
}

void DataFiles::undoAside(const QString& name, const Aside& aside) {
    if (aside.name.isEmpty()) return;
    const QByteArray kept = SafeFile::encodeName(path(aside.name));
    // The original never left its place, so removing the second name is enough; a moved file has
    // to be renamed back.
    if (aside.linked) {
        ::unlink(kept.constData());
        return;
    }
    // A failure here is only logged, since write() already reports the failed write itself.
    if (::rename(kept.constData(), SafeFile::encodeName(path(name)).constData()) != 0)
        log(QStringLiteral("Datei %1 liegt weiter unter %2: %3")
                .arg(name, path(aside.name), SystemErrors::text(errno)));
}

void DataFiles::tellAside(const QString& name, const QString& reason, const Aside& aside) {
    // The mark goes even when nothing was kept aside, for example when an unreadable file was
    // deleted before the write. If it stayed, the next write would put the freshly written file
    // aside as unreadable.
    markReadable(name);
    if (aside.name.isEmpty()) return;
    // The text is chosen by the literal that write() passes as the reason, so the two must stay
    // the same.
    tell(reason == u"unlesbar"
             ? QStringLiteral("Die Datei „%1“ war unlesbar. Sie ist unverändert aufbewahrt unter "
                              "%2; die Stapelmaus schreibt „%1“ neu.")
                   .arg(name, path(aside.name))
             : QStringLiteral("Die Datei „%1“ wurde außerhalb der Stapelmaus geändert. Diese "
                              "Fassung ist aufbewahrt unter %2; die Stapelmaus schreibt „%1“ neu.")
                   .arg(name, path(aside.name)));
}

bool DataFiles::readInPart(const QString& name, const QString& what, const QByteArray& bytes,
                           qsizetype dropped, const QStringList& refused) {
    // The copy is made from the bytes that were decoded, not from the file, which may have changed
    // since it was read.
    const QString aside = asideName(name, QStringLiteral("unlesbar"));
    return tellInPart(name, what, aside, SafeFile::write(path(aside), bytes), dropped, refused);
}

bool DataFiles::readInPartUncopied(const QString& name, const QString& what, const QString& why,
                                   qsizetype dropped) {
    return tellInPart(name, what, QString(), why, dropped, {});
}

bool DataFiles::tellInPart(const QString& name, const QString& what, const QString& aside,
                           const std::optional<QString>& error, qsizetype dropped,
                           const QStringList& refused) {
    QStringList lost;
    if (dropped == 1)
        lost << QStringLiteral("1 Eintrag konnte nicht gelesen werden und fehlt");
    else if (dropped > 1)
        lost << QStringLiteral("%1 Einträge konnten nicht gelesen werden und fehlen").arg(dropped);
    if (!refused.isEmpty()) {
        // The first few name the entry and the value; the copy holds them all.
        constexpr qsizetype named = 3;
        // With four refused fields the first three are named, followed by ", …"; with three or
        // fewer there is no ellipsis.
        const QString which = refused.mid(0, named).join(QStringLiteral(", ")) +
                              (refused.size() > named ? QStringLiteral(", …") : QString());
        lost << (refused.size() == 1
                     ? QStringLiteral("1 Angabe konnte nicht übernommen werden und fehlt (%1)")
                           .arg(which)
                     : QStringLiteral("%1 Angaben konnten nicht übernommen werden und fehlen (%2)")
                           .arg(refused.size())
                           .arg(which));
    }
    const QString missing = lost.join(QStringLiteral(", "));
    if (!error) {
        tell(QStringLiteral("%1 (%2): %3; alle anderen sind geladen. Die Datei ist "
                            "unverändert aufbewahrt unter %4.")
                 .arg(what, name, missing, path(aside)));
        return true;
    }
    // Without a copy, the file itself is the last complete version, so the next write has to keep
    // it aside. markUnreadable() would send the seller a second notice.
    keepAsideLater(name);
    tell(QStringLiteral("%1 (%2): %3; alle anderen sind geladen. Eine Kopie der Datei "
                        "ließ sich nicht anlegen (%4): sie wird vor dem nächsten Speichern "
                        "beiseitegelegt.")
             .arg(what, name, missing, *error));
    return false;
}

void DataFiles::readInPartOnce(const QString& name, const QString& what, const QByteArray& bytes,
                               qsizetype dropped, const QStringList& refused) {
    SafeFile::Stamp stamp;
    std::optional<InPart> before;
    {
        const QMutexLocker locked(&lock_);
        // This is the stamp accept() remembered for the bytes now at hand, so the file must have
        // been read through readBytes() first.
        stamp = seen_.value(name);
        if (const auto it = inPart_.constFind(name); it != inPart_.cend()) before = *it;
    }
    // An equal stamp means the seller has heard of this very file. readEach() has just cleared the
    // unreadable mark, so it must be set again if no copy exists.
    if (before && before->stamp == stamp) {
        // Without a copy the file is still kept aside before its rewrite.
        if (!before->copied) keepAsideLater(name);
        return;
    }
    // Runs without the lock, because it writes a file and tells the seller, and telling takes the
    // lock.
    const bool copied = readInPart(name, what, bytes, dropped, refused);
    const QMutexLocker locked(&lock_);
    inPart_.insert(name, {stamp, copied});
}

bool DataFiles::write(const QString& name, const QByteArray& bytes, const QString& failurePrefix) {
    const QString prefix = failurePrefix.isEmpty()
                               ? QStringLiteral("Datei %1 nicht gesichert: ").arg(name)
                               : failurePrefix;
    // Takes the lock itself, so it must be called outside the locked blocks below.
    const auto fail = [&](const QString& reason) {
        {
            const QMutexLocker locked(&lock_);
            errors_.insert(name, reason);
        }
        log(prefix + reason);
        return false;
    };
    const QString file = path(name);
    std::optional<SafeFile::Stamp> seen;
    bool unreadable = false;
    {
        // Both facts are copied in one locked step and the slow file work follows without the
        // lock. This relies on each file being written by one thread at a time.
        const QMutexLocker locked(&lock_);
        unreadable = unreadable_.contains(name);
        if (const auto it = seen_.constFind(name); it != seen_.cend()) seen = *it;
    }
    std::optional<QString> reason;
    // Unreadable goes before changed: when both hold, the file is kept under the name for
    // unreadable ones.
    if (unreadable)
        reason = QStringLiteral("unlesbar");
    else if (seen && SafeFile::stampOf(file) != *seen)
        reason = QStringLiteral("geändert");
    std::optional<Aside> aside;
    if (reason) {
        // The failure names the system's reason; the caller tells it once, as the failed write
        // it is (the file stays as it was, nothing is overwritten).
        aside = keepAside(name, *reason);
        if (!aside)
            return fail(QStringLiteral("%1; die alte Datei ließ sich nicht beiseitelegen und "
                                       "bleibt unverändert")
                            .arg(SystemErrors::text(errno)));
    }
    // By now the old version is under its aside name, or nothing needed keeping; writing earlier
    // could replace the only copy.
    if (const auto error = SafeFile::write(file, bytes)) {
        // The file the seller had stays at its place; it is kept aside again next time.
        if (aside) undoAside(name, *aside);
        return fail(*error);
    }
    // Told only once the new file is on disk, as the text says that the file is being written anew
    // and undoAside() would have removed the name it gives.
    if (aside) tellAside(name, *reason, *aside);
    // Without the new stamp, the next write would take this one for a change from outside and keep
    // it aside.
    remember(name, SafeFile::stampOf(file));
    const QMutexLocker locked(&lock_);
    // With the entry gone, lastError() returns an empty string after a successful write.
    errors_.remove(name);
    return true;
}

QSet<QString> DataFiles::labelNamesIn(const QString& labelsFolder) {
    QDir dir(labelsFolder);
    // A missing folder and an empty one give the same result.
    if (!dir.exists()) return {};
    // One entry at a time: a list of all entries first would hold a file's details for each of
    // a hundred thousand labels at once.
    QSet<QString> names;
    // Hidden and System widen the listing to dot files, special files and broken links, whose
    // names are taken too.
    QDirIterator entries(labelsFolder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext())
        names.insert(entries.nextFileInfo().fileName());
    return names;
}
