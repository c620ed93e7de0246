#include "store/DataFiles.h"

#include "store/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

std::optional<QByteArray> DataFiles::readBytes(const QString& name) {
    return accept(name, SafeFile::read(path(name)));
}

std::optional<QByteArray> DataFiles::accept(const QString& name, SafeFile::ReadResult file) {
    switch (file.status) {
    case SafeFile::ReadResult::ok:
        remember(name, file.stamp);
        return std::move(file.bytes);
    case SafeFile::ReadResult::missing:
        markReadable(name);
        remember(name, {});
        return std::nullopt;
    default:
        markUnreadable(name);
        return std::nullopt;
    }
}

bool DataFiles::keepAside(const QString& name, const QString& reason) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = name + u'.' + reason + u'-' + stamp;
    QString aside = base;
    for (int n = 2; SafeFile::stampOf(path(aside)).exists; ++n)
        aside = base + u'-' + QString::number(n);
    const bool unreadable = reason == u"unlesbar";
    const QString what = unreadable ? QStringLiteral("Unlesbare Datei %1")
                                    : QStringLiteral("Außerhalb geänderte Datei %1");
    // rename() moves a link or special file itself, never what it points to.
    const bool present = SafeFile::stampOf(path(name)).exists;
    const int failed = present ? ::rename(SafeFile::encodeName(path(name)).constData(),
                                          SafeFile::encodeName(path(aside)).constData())
                               : 0;
    const int error = errno;
    if (failed == 0) {
        if (SafeFile::stampOf(path(aside)).exists)
            log(what.arg(name) + QStringLiteral(" beiseitegelegt als ") + aside);
        markReadable(name);
        return true;
    }
    log(what.arg(name) + QStringLiteral(" konnte nicht beiseitegelegt werden: ") +
        QString::fromLocal8Bit(std::strerror(error)));
    return false;
}

bool DataFiles::write(const QString& name, const QByteArray& bytes, const QString& failurePrefix) {
    const QString prefix = failurePrefix.isEmpty()
                               ? QStringLiteral("Datei %1 nicht gesichert: ").arg(name)
                               : failurePrefix;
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
        const QMutexLocker locked(&lock_);
        unreadable = unreadable_.contains(name);
        if (const auto it = seen_.constFind(name); it != seen_.cend()) seen = *it;
    }
    if (unreadable) {
        if (!keepAside(name, QStringLiteral("unlesbar")))
            return fail(QStringLiteral("die alte Datei ist unlesbar und bleibt unverändert"));
    } else if (seen && SafeFile::stampOf(file) != *seen) {
        if (!keepAside(name, QStringLiteral("geändert")))
            return fail(
                QStringLiteral("die Datei wurde außerhalb geändert und bleibt unverändert"));
    }
    if (const auto error = SafeFile::write(file, bytes)) return fail(*error);
    remember(name, SafeFile::stampOf(file));
    const QMutexLocker locked(&lock_);
    errors_.remove(name);
    return true;
}

QSet<QString> DataFiles::labelNamesIn(const QString& labelsFolder) {
    QDir dir(labelsFolder);
    if (!dir.exists()) return {};
    const QStringList names = dir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    return QSet<QString>(names.begin(), names.end());
}
